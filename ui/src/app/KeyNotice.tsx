import { useTranslation } from "react-i18next";
import type { KeyNotice as Notice } from "../frame/keyStore";
import { KeyStoreText } from "./KeyStoreText";

interface KeyNoticeProps {
  notice: Notice;
  onSettings(): void;
}

/** The notice about the API key above the tabs, with the button that opens Settings. */
export function KeyNotice({ notice, onSettings }: KeyNoticeProps) {
  const { t } = useTranslation();
  if (notice === null) return null;
  return (
    <div className="notice">
      <span>
        <KeyStoreText text={t(notice.key)} detail={notice.detail} />
      </span>
      <button type="button" onClick={onSettings}>
        {t("settings.open")}
      </button>
    </div>
  );
}
