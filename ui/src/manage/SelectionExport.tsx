import { useTranslation } from "react-i18next";
import { ErrorText, ProgressRow } from "../frame/TaskViews";
import type { ManageModel } from "./useManageTab";

export function SelectionExport({ model }: { model: ManageModel }) {
  const { t } = useTranslation();
  const { selection, active } = model;
  const job = selection.exportJob;
  const working = job.run.state === "running" || job.busy;
  const target = { galleryId: active?.id ?? null, sourceFolder: active?.sourceFolder ?? null };
  const ready = target.sourceFolder !== null && selection.exportFolder !== null && !working;
  return (
    <>
      <div className="row">
        <button type="button" onClick={selection.pickExportFolder}>
          {t("selections.pickOutput")}
        </button>
        <span className="path">{selection.exportFolder ?? t("folders.noneChosen")}</span>
      </div>
      <label className="field">
        {t("selections.additionalExtensions")}
        <input
          type="text"
          className="text-input"
          placeholder={t("selections.additionalExtensionsPlaceholder")}
          value={selection.extensionsText}
          onChange={(event) => selection.setExtensionsText(event.target.value)}
        />
      </label>
      <p className="hint">{t("selections.additionalExtensionsHint")}</p>
      {selection.showIncludeAnnotations && (
        <label className="format-checkbox">
          <input
            type="checkbox"
            checked={selection.includeAnnotations}
            onChange={(event) => selection.setIncludeAnnotations(event.target.checked)}
          />
          {t("selections.includeAnnotations")}
        </label>
      )}
      <div>
        <button
          type="button"
          className="primary selection-action-button"
          disabled={!ready}
          onClick={() => selection.exportSelection(target)}
        >
          {working ? t("selections.running") : t("selections.run")}
        </button>
      </div>
      {job.run.state !== "idle" && <ProgressRow progress={job.run.progress} />}
      {job.run.error !== null && <ErrorText failure={job.run.error} />}
    </>
  );
}
