import { useTranslation } from "react-i18next";
import appIcon from "../assets/app-icon.png";
import { ExternalLink } from "../bridge/ExternalLink";
import { BUILD_COMMIT, COPYRIGHT_YEAR } from "../frame/constants";
import { linksForLanguage } from "../frame/links";
import { Modal } from "../frame/Modal";

interface AboutDialogProps {
  version: string | null;
  language: string;
  onClose(): void;
  onLicenses(): void;
}

export function AboutDialog({ version, language, onClose, onLicenses }: AboutDialogProps) {
  const { t } = useTranslation();
  return (
    <Modal extraClass="about-modal" onClose={onClose} closeOnEscape closeLabel={t("about.close")}>
      <img className="about-icon" src={appIcon} alt="" />
      <h2>{t("about.title")}</h2>
      <p>{t("about.version", { version: version ?? "…", commit: BUILD_COMMIT })}</p>
      <p className="about-copyright">{t("about.copyright", { year: COPYRIGHT_YEAR })}</p>
      <p className="about-link">
        <ExternalLink href={linksForLanguage(language).home}>{t("about.website")}</ExternalLink>
      </p>
      <p className="about-link">
        <button type="button" className="linklike" onClick={onLicenses}>
          {t("about.licenses")}
        </button>
      </p>
    </Modal>
  );
}
