import { useTranslation } from "react-i18next";
import { ErrorText, ProgressRow } from "../frame/TaskViews";
import type { TaskProgress } from "../frame/taskProgress";

export function Checkbox({ label, checked, onChange }: { label: string; checked: boolean; onChange(on: boolean): void }) {
  return (
    <label className="format-checkbox">
      <input type="checkbox" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {label}
    </label>
  );
}

// A folder picker button beside the chosen folder, or "No folder chosen".
export function FolderRow({ label, folder, onPick }: { label: string; folder: string | null; onPick(): void }) {
  const { t } = useTranslation();
  return (
    <div className="row">
      <button type="button" onClick={onPick}>
        {label}
      </button>
      <span className="path">{folder ?? t("folders.noneChosen")}</span>
    </div>
  );
}

// A file job's progress row (shown once it has left idle) and its failure.
export function RunStatus({ run }: { run: TaskProgress }) {
  return (
    <>
      {run.state !== "idle" && <ProgressRow progress={run.progress} />}
      {run.error !== null && <ErrorText failure={run.error} />}
    </>
  );
}
