import type { MutableRefObject, ReactNode } from "react";
import type { CreateOps, FrameModel, ManageOps } from "../app/ops";
import { NO_MANAGE_OPS } from "../app/ops";

// Placeholder until the Manage tab lands.
export interface ManageTabModel {
  ops: ManageOps;
  onExportProgress(payload: unknown): void;
  onAnnotationProgress(payload: unknown): void;
  dialogs: ReactNode;
  frame: FrameModel;
}

export function useManageTab(frame: FrameModel, _create: MutableRefObject<CreateOps>): ManageTabModel {
  return {
    ops: NO_MANAGE_OPS,
    onExportProgress: () => undefined,
    onAnnotationProgress: () => undefined,
    dialogs: null,
    frame,
  };
}
