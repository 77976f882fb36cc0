import type { TFunction } from "i18next";
import { formatError } from "../frame/errors";
import { finishTask, setTaskProgress, startTask, type TaskProgress } from "../frame/taskProgress";
import type { TransferProgress } from "./types";

export type TransferJob = "export" | "download";

// One progress event of a file job: the run it leaves and the transfer log line it adds.
export function applyTransferProgress(
  job: TransferJob,
  run: TaskProgress,
  payload: TransferProgress,
  t: TFunction,
): { run: TaskProgress; line: string | null } {
  if (typeof payload !== "object" || payload === null) return { run, line: null };
  switch (payload.status) {
    case "started":
      return { run: startTask(payload.total), line: null };
    case "fileDone":
      return { run: setTaskProgress(run, payload.index, payload.total), line: t("selections.logDone", { fileName: payload.fileName }) };
    case "fileSkipped":
      return { run: setTaskProgress(run, payload.index, payload.total), line: t("selections.logSkipped", { fileName: payload.fileName }) };
    case "fileFailed":
      return {
        run: setTaskProgress(run, payload.index, payload.total),
        line: failedLine(payload.fileName, payload.error, t),
      };
    case "sidecarDone":
      return { run, line: t("selections.logDone", { fileName: payload.fileName }) };
    case "sidecarSkipped":
      return { run, line: t("selections.logSkipped", { fileName: payload.fileName }) };
    case "sidecarFailed":
      return { run, line: failedLine(payload.fileName, payload.error, t) };
    case "finished": {
      const key = job === "export" ? "selections.logFinished" : "selections.downloadLogFinished";
      const { succeeded, failed, skipped } = payload;
      return { run: finishTask(run), line: t(key, { succeeded, failed, skipped }) };
    }
    default:
      return { run, line: null };
  }
}

function failedLine(fileName: string, error: unknown, t: TFunction): string {
  return t("selections.logFailed", { fileName, error: formatError(error, t) });
}
