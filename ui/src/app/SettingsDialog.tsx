import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ACCOUNT_PORTAL_URL } from "../frame/constants";
import { PickRow } from "../frame/controls";
import { ExternalLink } from "../frame/links";
import { Modal } from "../frame/Modal";
import { ErrorText, ProgressRow } from "../frame/TaskViews";
import type { AccountSettings } from "./useAccountSettings";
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
      {apiKey.storeError !== null && <ErrorText failure={apiKey.storeError} />}
    </div>
  );
}

function NotificationEmailField({ account, keySet }: { account: AccountSettings; keySet: boolean }) {
  const { t } = useTranslation();
  const running = account.emailState === "running";
  return (
    <div className="field">
      <label htmlFor="settings-notification-email">{t("settings.notificationEmail")}</label>
      <input
        id="settings-notification-email"
        className="text-input"
        type="email"
        value={account.notificationEmail}
        onChange={(event) => account.setNotificationEmail(event.target.value)}
      />
      <p className="hint">{t("settings.notificationEmailHint", { email: account.accountEmail ?? "" })}</p>
      <div className="row">
        <button type="button" disabled={!keySet || running} onClick={account.saveNotificationEmail}>
          {running ? t("settings.savingNotificationEmail") : t("settings.saveNotificationEmail")}
        </button>
      </div>
      {account.emailState === "done" && account.emailError === null && (
        <p className="hint">{t("settings.notificationEmailSaved")}</p>
      )}
      {account.emailError !== null && <ErrorText failure={account.emailError} />}
    </div>
  );
}

function LanguageField({ account }: { account: AccountSettings }) {
  const { t } = useTranslation();
  return (
    <div className="field">
      <label htmlFor="settings-language">{t("settings.language")}</label>
      <select
        id="settings-language"
        value={account.language}
        disabled={account.languageOptions.length === 0}
        onChange={(event) => account.changeNotificationLanguage(event.target.value)}
      >
        {account.languageOptions.map((option) => (
          <option key={option.code} value={option.code}>
            {option.label}
          </option>
        ))}
      </select>
      {account.languageError !== null && <ErrorText failure={account.languageError} />}
    </div>
  );
}

function StudioLogoField({ account, keySet }: { account: AccountSettings; keySet: boolean }) {
  const { t } = useTranslation();
  const running = account.logoState === "running";
  const uploadLabel = running && account.logoAction === "upload" ? t("settings.uploadingLogo") : t("settings.uploadLogo");
  const removeLabel = running && account.logoAction === "remove" ? t("settings.removingLogo") : t("settings.removeLogo");
  const done = account.logoState === "done" && account.logoError === null;
  return (
    <div className="field">
      <span>{t("settings.logo")}</span>
      <p className="hint">{t("settings.logoHint")}</p>
      <PickRow
        label={t("settings.pickLogo")}
        chosen={account.chosenLogo}
        empty={t("settings.noLogoChosen")}
        disabled={running}
        onPick={account.pickStudioLogo}
      />
      <div className="row">
        <button
          type="button"
          disabled={account.chosenLogo === null || !keySet || running}
          onClick={account.uploadStudioLogo}
        >
          {uploadLabel}
        </button>
        <button type="button" disabled={!keySet || running} onClick={account.removeStudioLogo}>
          {removeLabel}
        </button>
      </div>
      {done && (
        <p className="hint">{account.logoAction === "upload" ? t("settings.logoUploaded") : t("settings.logoRemoved")}</p>
      )}
      {account.logoError !== null && <ErrorText failure={account.logoError} />}
    </div>
  );
}

export function SettingsDialog({ apiKey, account, onClose }: SettingsDialogProps) {
  const { t } = useTranslation();
  const keySet = apiKey.trimmedKey !== "";
  const portal = `${ACCOUNT_PORTAL_URL}?email=${encodeURIComponent(account.accountEmail ?? "")}`;
  return (
    <Modal extraClass="settings-modal" onClose={onClose} closeOnEscape closeLabel={t("settings.close")}>
      <h2>{t("settings.title")}</h2>
      <ApiKeyField apiKey={apiKey} />
      <ExternalLink href={portal} className="link settings-account-link">
        {t("settings.manageAccount")}
      </ExternalLink>
      {account.photoLimit !== null && (
        <div className="field">
          <span>{t("settings.photoUsage")}</span>
          <ProgressRow progress={{ done: account.photosUsed, total: account.photoLimit }} />
        </div>
      )}
      <NotificationEmailField account={account} keySet={keySet} />
      <LanguageField account={account} />
      <StudioLogoField account={account} keySet={keySet} />
    </Modal>
  );
}
