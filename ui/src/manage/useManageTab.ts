import { useCallback, useState } from "react";
import { deleteGallery, unlockGallery } from "../bridge/commands";
import { openPicker } from "../bridge/native";
import { PUBLIC_BASE_URL } from "../frame/constants";
import type { FrameModel, PublishHandover } from "../frame/tabContract";
import { useLatest } from "../frame/useLatest";
import { galleryLink } from "./galleryFilter";
import { loadGallerySourceFolders, saveGallerySourceFolder, sourceFolderFor } from "./sourceFolders";
import type { GallerySummary } from "./types";
import { useGalleryAction, type GalleryAction } from "./useGalleryAction";
import { useGalleryList, type GalleryList } from "./useGalleryList";
import { usePublishHandover } from "./usePublishHandover";
import { useSelectionView, type SelectionView } from "./useSelectionView";

export interface ActiveGallery {
  id: string;
  name: string;
  link: string | null;
  sourceFolder: string | null;
}

export interface ManageModel {
  onExportProgress(payload: unknown): void;
  onAnnotationProgress(payload: unknown): void;
  keySet: boolean;
  list: GalleryList;
  active: ActiveGallery | null;
  activeSummary: GallerySummary | null;
  openGallery(g: GallerySummary): void;
  pickGallerySourceFolder(): void;
  deletion: GalleryAction;
  unlocking: GalleryAction;
  selection: SelectionView;
}

export function useManageTab(frame: FrameModel, publish: PublishHandover): ManageModel {
  const apiKey = useLatest(frame.trimmedKey);
  const [active, setActiveState] = useState<ActiveGallery | null>(null);
  // Also set at once by setActive, so a reply that arrives before the next render sees the change.
  const currentGallery = useLatest<string | null>(active?.id ?? null);
  const setActive = (next: ActiveGallery | null) => {
    currentGallery.current = next?.id ?? null;
    setActiveState(next);
  };

  const latestPublish = useLatest(publish);
  const selection = useSelectionView({ apiKey, currentGallery });
  const { loadSelections, loadAnnotatedPhotos, resetSelectionView } = selection;
  const reloadActive = useCallback(() => {
    loadSelections(currentGallery.current);
    loadAnnotatedPhotos(currentGallery.current);
  }, [loadSelections, loadAnnotatedPhotos, currentGallery]);
  const list = useGalleryList(apiKey, frame.settledKey, reloadActive);
  const refreshGalleries = list.refresh;

  const showGallery = (next: ActiveGallery) => {
    setActive(next);
    resetSelectionView();
  };

  const openGallery = (g: GallerySummary) => {
    const sourceFolder = sourceFolderFor(loadGallerySourceFolders(), g.id);
    showGallery({ id: g.id, name: g.name, link: galleryLink(PUBLIC_BASE_URL, g), sourceFolder });
    reloadActive();
  };

  usePublishHandover(publish, {
    showPublishedGallery(galleryId, url, name, sourceFolder) {
      if (sourceFolder) saveGallerySourceFolder(galleryId, sourceFolder);
      showGallery({ id: galleryId, name, link: url, sourceFolder });
      void refreshGalleries();
      reloadActive();
    },
    refreshGalleries,
    saveGallerySourceFolder,
    resetSelectionView,
  });

  const pickGallerySourceFolder = () => {
    if (!active) return;
    const { id } = active;
    void openPicker({ directory: true, defaultPath: active.sourceFolder ?? undefined }).then((path) => {
      if (path === null) return;
      saveGallerySourceFolder(id, path);
      setActiveState((now) => (now && now.id === id ? { ...now, sourceFolder: path } : now));
    });
  };

  const deletion = useGalleryAction(async (g) => {
    await deleteGallery(apiKey.current, g.id);
    const { interrupted, clearInterruptedNotice } = latestPublish.current;
    if (interrupted?.galleryId === g.id) clearInterruptedNotice();
    if (currentGallery.current === g.id) {
      setActive(null);
      resetSelectionView();
    }
    await refreshGalleries();
  });

  const unlocking = useGalleryAction(async (g) => {
    await unlockGallery(apiKey.current, g.id);
    await refreshGalleries();
  });

  const activeSummary = (active && list.galleries?.find((g) => g.id === active.id)) ?? null;

  return {
    onExportProgress: selection.onExportProgress,
    onAnnotationProgress: selection.onAnnotationProgress,
    keySet: frame.trimmedKey !== "",
    list,
    active,
    activeSummary,
    openGallery,
    pickGallerySourceFolder,
    deletion,
    unlocking,
    selection,
  };
}
