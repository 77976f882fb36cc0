import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ExternalLink } from "../bridge/ExternalLink";
import { ACCOUNT_PORTAL_URL } from "../frame/constants";
import { ActionButton, PickRow } from "../frame/controls";
import { Modal } from "../frame/Modal";
import { keyFieldMessage } from "../frame/keyStore";
import { Revealed } from "../frame/Revealed";
import { ErrorText, ProgressRow } from "../frame/TaskViews";
import { useSetBackInPlace } from "../frame/useSetBackInPlace";
import { KeyStoreText } from "./KeyStoreText";
import type { AccountSettings } from "./useAccountSettings";
import type { NotificationEmail } from "./useNotificationEmail";
import type { NotificationLanguage } from "./useNotificationLanguage";
import type { StudioLogo } from "./useStudioLogo";
import type { ApiKeyState } from "./useApiKey";

interface SettingsDialogProps {
  apiKey: ApiKeyState;
  account: AccountSettings;
  onClose(): void;
}

function ApiKeyField({ apiKey }: { apiKey: ApiKeyState }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(false);
  const toggle = shown ? t("settings.hideApiKey") : t("settings.showApiKey");
  return (
    <div className="field">
      <label htmlFor="settings-api-key">{t("settings.apiKey")}</label>
      <div className="input-with-toggle">
        <input
          id="settings-api-key"
          className="text-input"
          type={shown ? "text" : "password"}
          autoComplete="off"
          spellCheck={false}
          value={apiKey.apiKey}
          onChange={(event) => apiKey.setApiKey(event.target.value)}
        />
        <button type="button" aria-label={toggle} onClick={() => setShown(!shown)}>
          {toggle}
        </button>
      </div>
      <KeyStoreLine apiKey={apiKey} />
    </div>
  );
}

/** What the credential store did with the key, when it could not read or keep it. */
function KeyStoreLine({ apiKey }: { apiKey: ApiKeyState }) {
  const { t } = useTranslation();
  const message = keyFieldMessage(apiKey.readFailure, apiKey.saveFailure);
  if (message === null) return null;
  return (
    <p className={message.tone}>
      <KeyStoreText text={t(message.key)} detail={message.detail} />
    </p>
  );
}

function NotificationEmailField({ email, keySet }: { email: NotificationEmail; keySet: boolean }) {
  const { t } = useTranslation();
  const { state, error } = email.save;
  const running = state === "running";
  return (
    <div className="field">
      <label htmlFor="settings-notification-email">{t("settings.notificationEmail")}</label>
      <input
        id="settings-notification-email"
        className="text-input"
        type="email"
        value={email.text}
        onChange={(event) => email.setText(event.target.value)}
      />
      <p className="hint">{t("settings.notificationEmailHint", { email: email.accountEmail ?? "" })}</p>
      <div className="row">
        <ActionButton busy={running} disabled={!keySet} onClick={email.saveText}>
          {running ? t("settings.savingNotificationEmail") : t("settings.saveNotificationEmail")}
        </ActionButton>
      </div>
      {state === "done" && error === null && (
        <Revealed>
          <p className="hint">{t("settings.notificationEmailSaved")}</p>
        </Revealed>
      )}
      {error !== null && <ErrorText failure={error} />}
    </div>
  );
}

function LanguageField({ language }: { language: NotificationLanguage }) {
  const { t } = useTranslation();
  const list = useSetBackInPlace(language.setBacks);
  return (
    <div className="field">
      <label htmlFor="settings-language">{t("settings.language")}</label>
      <select
        ref={list}
        id="settings-language"
        value={language.code}
        disabled={language.options.length === 0}
        onChange={(event) => language.change(event.target.value)}
      >
        {language.options.map((option) => (
          <option key={option.code} value={option.code}>
            {option.label}
          </option>
        ))}
      </select>
      {language.error !== null && (
        <Revealed>
          <ErrorText failure={language.error} />
        </Revealed>
      )}
    </div>
  );
}

function StudioLogoField({ logo, keySet }: { logo: StudioLogo; keySet: boolean }) {
  const { t } = useTranslation();
  const { state, error } = logo.run;
  const running = state === "running";
  const uploadLabel = running && logo.action === "upload" ? t("settings.uploadingLogo") : t("settings.uploadLogo");
  const removeLabel = running && logo.action === "remove" ? t("settings.removingLogo") : t("settings.removeLogo");
  const done = state === "done" && error === null;
  return (
    <div className="field">
      <span>{t("settings.logo")}</span>
      <p className="hint">{t("settings.logoHint")}</p>
      <PickRow
        label={t("settings.pickLogo")}
        chosen={logo.chosen}
        empty={t("settings.noLogoChosen")}
        disabled={running}
        onPick={logo.pick}
      />
      <div className="row">
        <ActionButton
          busy={running && logo.action === "upload"}
          disabled={logo.chosen === null || !keySet || running}
          onClick={logo.upload}
        >
          {uploadLabel}
        </ActionButton>
        <ActionButton busy={running && logo.action === "remove"} disabled={!keySet || running} onClick={logo.remove}>
          {removeLabel}
        </ActionButton>
      </div>
      {done && (
        <Revealed>
          <p className="hint">{logo.action === "upload" ? t("settings.logoUploaded") : t("settings.logoRemoved")}</p>
        </Revealed>
      )}
      {error !== null && (
        <Revealed>
          <ErrorText failure={error} />
        </Revealed>
      )}
    </div>
  );
}

export function SettingsDialog({ apiKey, account, onClose }: SettingsDialogProps) {
  const { t } = useTranslation();
  const keySet = apiKey.trimmedKey !== "";
  const portal = `${ACCOUNT_PORTAL_URL}?email=${encodeURIComponent(account.email.accountEmail ?? "")}`;
  return (
    <Modal extraClass="settings-modal" onClose={onClose} closeOnEscape closeLabel={t("settings.close")}>
      <h2>{t("settings.title")}</h2>
      <ApiKeyField apiKey={apiKey} />
      <ExternalLink href={portal} className="link settings-account-link">
        {t("settings.manageAccount")}
      </ExternalLink>
      {account.usage.limit !== null && (
        <div className="field">
          <span>{t("settings.photoUsage")}</span>
          <ProgressRow progress={{ done: account.usage.used, total: account.usage.limit }} />
        </div>
      )}
      <NotificationEmailField email={account.email} keySet={keySet} />
      <LanguageField language={account.language} />
      <StudioLogoField logo={account.logo} keySet={keySet} />
    </Modal>
  );
}
