import { useTranslation } from "react-i18next";

interface KeyNoticeProps {
  known: boolean;
  keySet: boolean;
  keyRejected: boolean;
  onSettings(): void;
}

/** The missing-key or invalid-key notice; none until the stored key has been read. */
export function KeyNotice({ known, keySet, keyRejected, onSettings }: KeyNoticeProps) {
  const { t } = useTranslation();
  if (!known || (keySet && !keyRejected)) return null;
  return (
    <div className="notice">
      <span>{t(keySet ? "settings.apiKeyInvalidNotice" : "settings.apiKeyMissingNotice")}</span>
      <button type="button" onClick={onSettings}>
        {t("settings.open")}
      </button>
    </div>
  );
}
