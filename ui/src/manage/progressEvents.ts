import type { TFunction } from "i18next";
import { formatError } from "../frame/errors";
import { finishTask, setTaskProgress, startTask, type TaskProgress } from "../frame/taskProgress";
import type { TransferProgress } from "./types";

export type TransferJob = "export" | "download";

function isPayload(payload: unknown): payload is TransferProgress {
  return typeof payload === "object" && payload !== null && typeof (payload as { status?: unknown }).status === "string";
}

// The run after one progress event of a file job; sidecar events never move it.
export function nextTransferRun(run: TaskProgress, payload: unknown): TaskProgress {
  if (!isPayload(payload)) return run;
  switch (payload.status) {
    case "started":
      return startTask(payload.total);
    case "fileDone":
    case "fileSkipped":
    case "fileFailed":
      return setTaskProgress(run, payload.index, payload.total);
    case "finished":
      return finishTask(run);
    default:
      return run;
  }
}

// The transfer log line of one progress event, or null.
export function transferLogLine(job: TransferJob, payload: unknown, t: TFunction): string | null {
  if (!isPayload(payload)) return null;
  switch (payload.status) {
    case "fileDone":
    case "sidecarDone":
      return t("selections.logDone", { fileName: payload.fileName });
    case "fileSkipped":
    case "sidecarSkipped":
      return t("selections.logSkipped", { fileName: payload.fileName });
    case "fileFailed":
    case "sidecarFailed":
      return t("selections.logFailed", { fileName: payload.fileName, error: formatError(payload.error, t) });
    case "finished": {
      const { succeeded, failed, skipped } = payload;
      const key = job === "export" ? "selections.logFinished" : "selections.downloadLogFinished";
      return t(key, { succeeded, failed, skipped });
    }
    default:
      return null;
  }
}
