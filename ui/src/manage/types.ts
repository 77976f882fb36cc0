// Records exchanged with the native side, as the Manage tab reads them.

export interface GallerySummary {
  id: string;
  name: string;
  accessToken: string;
  createdAt?: string;
  photoCount: number;
  selectedCount: number;
  annotatedCount: number;
  clientReference?: string | null;
  targetSelectionCount?: number | null;
  lockedAt?: string | null;
  style?: string;
}

export interface AnnotationInfo {
  text?: string | null;
  hasAudio?: boolean;
  audioExtension?: string | null;
  hasDrawing?: boolean;
}

// Kept exactly as received and sent back unchanged to the export commands.
export interface SelectedPhoto {
  id: string;
  fileName: string;
  annotation: AnnotationInfo;
}

export interface ConflictDecisions {
  overwrite: string[];
  skip: string[];
}

export type TransferProgress =
  | { status: "started"; total: number }
  | { status: "fileDone" | "fileSkipped"; fileName: string; index: number; total: number }
  | { status: "fileFailed"; fileName: string; index: number; total: number; error: unknown }
  | { status: "sidecarDone" | "sidecarSkipped"; fileName: string }
  | { status: "sidecarFailed"; fileName: string; error: unknown }
  | { status: "finished"; succeeded: number; failed: number; skipped: number };
