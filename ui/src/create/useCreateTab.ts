import type { MutableRefObject } from "react";
import type { CreateOps, FrameModel, ManageOps } from "../app/ops";
import { NO_CREATE_OPS } from "../app/ops";

// Placeholder until the Create tab lands.
export interface CreateTabModel {
  ops: CreateOps;
  writeBackSettings(): void;
  onPublishProgress(payload: unknown): void;
  frame: FrameModel;
}

export function useCreateTab(frame: FrameModel, _manage: MutableRefObject<ManageOps>): CreateTabModel {
  return { ops: NO_CREATE_OPS, writeBackSettings: () => undefined, onPublishProgress: () => undefined, frame };
}
