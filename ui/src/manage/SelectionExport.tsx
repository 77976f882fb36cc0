import { useTranslation } from "react-i18next";
import { ActionButton, Checkbox, PickRow, RunStatus, TextInput } from "../frame/controls";
import { isWorking } from "../frame/taskProgress";
import type { ManageModel } from "./useManageTab";

export function SelectionExport({ model }: { model: ManageModel }) {
  const { t } = useTranslation();
  const { selection, active } = model;
  const job = selection.exportJob;
  const working = isWorking(job);
  const target = { galleryId: active?.id ?? null, sourceFolder: active?.sourceFolder ?? null };
  const ready = target.sourceFolder !== null && selection.exportFolder !== null && !working;
  return (
    <>
      <PickRow label={t("selections.pickOutput")} chosen={selection.exportFolder} onPick={selection.pickExportFolder} />
      <label className="field">
        {t("selections.additionalExtensions")}
        <TextInput
          placeholder={t("selections.additionalExtensionsPlaceholder")}
          value={selection.extensionsText}
          onChange={selection.setExtensionsText}
        />
      </label>
      <p className="hint">{t("selections.additionalExtensionsHint")}</p>
      {selection.showIncludeAnnotations && (
        <Checkbox
          label={t("selections.includeAnnotations")}
          checked={selection.includeAnnotations}
          onChange={selection.setIncludeAnnotations}
        />
      )}
      <div>
        <ActionButton
          className="primary selection-action-button"
          busy={working}
          disabled={!ready}
          onClick={() => selection.exportSelection(target)}
        >
          {working ? t("selections.running") : t("selections.run")}
        </ActionButton>
      </div>
      <RunStatus run={job.run} />
    </>
  );
}
