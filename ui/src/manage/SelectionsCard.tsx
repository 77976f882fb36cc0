import { useTranslation } from "react-i18next";
import { ExternalLink } from "../bridge/ExternalLink";
import { ErrorText, LogBox } from "../frame/TaskViews";
import { AnnotationDownload } from "./AnnotationDownload";
import { ActionButton, PickRow } from "../frame/controls";
import { SelectionExport } from "./SelectionExport";
import type { ManageModel } from "./useManageTab";

export function SelectionsCard({ model }: { model: ManageModel }) {
  const { t } = useTranslation();
  const { active, activeSummary, unlocking, selection } = model;
  const selections = selection.selections.photos;
  const nothingYet =
    selections !== null && selections.length === 0 && !(activeSummary && activeSummary.annotatedCount > 0);
  return (
    <section className="card">
      <h2>{t("selections.sectionTitle")}</h2>
      {active && active.name !== "" && (
        <p className="hint">
          {t("selections.activeGallery")}{" "}
          {active.link ? <ExternalLink href={active.link}>{`${active.name} ↗`}</ExternalLink> : active.name}
        </p>
      )}
      {activeSummary && activeSummary.lockedAt != null && (
        <div className="notice">
          <span>{t("selections.lockedNotice")}</span>
          <ActionButton busy={unlocking.runningIds.has(activeSummary.id)} onClick={() => unlocking.ask(activeSummary)}>
            {unlocking.runningIds.has(activeSummary.id) ? t("galleries.unlocking") : t("galleries.unlock")}
          </ActionButton>
        </div>
      )}
      {unlocking.error !== null && <ErrorText failure={unlocking.error} />}
      {active && (
        <PickRow label={t("selections.pickSource")} chosen={active.sourceFolder} onPick={model.pickGallerySourceFolder} />
      )}
      {selection.selections.error !== null && <ErrorText failure={selection.selections.error} />}
      {nothingYet && <p className="hint">{t("selections.nothingYet")}</p>}
      {selections !== null && selections.length > 0 && <SelectionExport model={model} />}
      {selection.annotated.error !== null && <ErrorText failure={selection.annotated.error} />}
      {activeSummary && activeSummary.annotatedCount > 0 && <AnnotationDownload model={model} />}
      {selection.transferLog.length > 0 && <LogBox lines={selection.transferLog} />}
    </section>
  );
}
