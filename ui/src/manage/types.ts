// Records of the Manage tab: the native side's gallery and photo records, the conflict decisions
// and the transfer progress events.

export type { ConflictDecisions } from "../bridge/commandTable";
export type { AnnotationInfo, GallerySummary, SelectedPhoto } from "../bridge/replies";

export type TransferProgress =
  | { status: "started"; total: number }
  | { status: "fileDone" | "fileSkipped"; fileName: string; index: number; total: number }
  | { status: "fileFailed"; fileName: string; index: number; total: number; error: unknown }
  | { status: "sidecarDone" | "sidecarSkipped"; fileName: string }
  | { status: "sidecarFailed"; fileName: string; error: unknown }
  | { status: "finished"; succeeded: number; failed: number; skipped: number };
