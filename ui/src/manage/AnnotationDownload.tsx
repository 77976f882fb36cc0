import { useTranslation } from "react-i18next";
import { ActionButton, RunStatus } from "../frame/controls";
import { isWorking } from "../frame/taskProgress";
import type { ManageModel } from "./useManageTab";

export function AnnotationDownload({ model }: { model: ManageModel }) {
  const { t } = useTranslation();
  const { selection, active } = model;
  const job = selection.downloadJob;
  const annotated = selection.annotated;
  const working = isWorking(job);
  const checking = annotated.photos === null && annotated.error === null;
  const target = { galleryId: active?.id ?? null, sourceFolder: active?.sourceFolder ?? null };
  const ready =
    target.galleryId !== null &&
    target.sourceFolder !== null &&
    annotated.photos !== null &&
    annotated.photos.length > 0 &&
    !working;
  let label = t("selections.downloadAnnotations");
  if (working) label = t("selections.downloadingAnnotations");
  else if (checking) label = t("selections.checkingAnnotations");
  return (
    <>
      <div>
        <ActionButton
          className="selection-action-button"
          busy={working}
          disabled={!ready}
          onClick={() => selection.downloadAnnotationFiles(target)}
        >
          {label}
        </ActionButton>
      </div>
      <RunStatus run={job.run} />
    </>
  );
}
