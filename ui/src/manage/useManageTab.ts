import type { MutableRefObject, ReactNode } from "react";
import type { CreateOps, FrameModel, ManageOps } from "../app/ops";
import { invokeCommand } from "../bridge/native";
import { SERVER_URL } from "../frame/constants";

// Placeholder until the Manage tab lands.
export interface ManageTabModel {
  ops: ManageOps;
  onExportProgress(payload: unknown): void;
  onAnnotationProgress(payload: unknown): void;
  dialogs: ReactNode;
  frame: FrameModel;
}

export function useManageTab(frame: FrameModel, _create: MutableRefObject<CreateOps>): ManageTabModel {
  const ops: ManageOps = {
    showPublishedGallery: () => undefined,
    refreshGalleries: () =>
      invokeCommand("list_galleries", { serverUrl: SERVER_URL, apiKey: frame.trimmedKey }).then(() => undefined),
    saveGallerySourceFolder: () => undefined,
    resetSelectionView: () => undefined,
  };
  return {
    ops,
    onExportProgress: () => undefined,
    onAnnotationProgress: () => undefined,
    dialogs: null,
    frame,
  };
}
