import { createElement, useCallback, useRef, useState, type MutableRefObject, type ReactNode } from "react";
import { invokeCommand, openPicker } from "../bridge/native";
import type { CreateOps, FrameModel, ManageOps } from "../app/ops";
import { PUBLIC_BASE_URL, SERVER_URL } from "../frame/constants";
import { galleryLink } from "./galleryFilter";
import { ManageDialogs } from "./ManageDialogs";
import { loadGallerySourceFolders, saveGallerySourceFolder, sourceFolderFor } from "./sourceFolders";
import type { GallerySummary } from "./types";
import { useGalleryList, type GalleryList } from "./useGalleryList";
import { useSelectionView, type SelectionView } from "./useSelectionView";

export interface ActiveGallery {
  id: string;
  name: string;
  link: string | null;
  sourceFolder: string | null;
}

// A delete or unlock: the ids whose call runs, the last failure, the open confirmation.
export interface GalleryAction {
  runningIds: ReadonlySet<string>;
  error: unknown | null;
  awaiting: GallerySummary | null;
  ask(g: GallerySummary): void;
  dismiss(): void;
  confirm(): void;
}

export interface ManageModel {
  ops: ManageOps;
  onExportProgress(payload: unknown): void;
  onAnnotationProgress(payload: unknown): void;
  dialogs: ReactNode;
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

// Runs one delete or unlock call per gallery at a time; a reply is never dropped.
function useGalleryAction(call: (g: GallerySummary) => Promise<void>): GalleryAction {
  const [runningIds, setRunningIds] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<unknown | null>(null);
  const [awaiting, setAwaiting] = useState<GallerySummary | null>(null);
  const awaitingRef = useRef<GallerySummary | null>(null);
  const running = useRef(new Set<string>());

  const show = (g: GallerySummary | null) => {
    awaitingRef.current = g;
    setAwaiting(g);
  };
  const confirm = () => {
    const g = awaitingRef.current;
    show(null);
    if (!g || running.current.has(g.id)) return;
    running.current.add(g.id);
    setRunningIds(new Set(running.current));
    setError(null);
    call(g)
      .catch((failure: unknown) => setError(failure))
      .finally(() => {
        running.current.delete(g.id);
        setRunningIds(new Set(running.current));
      });
  };
  return { runningIds, error, awaiting, ask: show, dismiss: () => show(null), confirm };
}

export function useManageTab(frame: FrameModel, create: MutableRefObject<CreateOps>): ManageModel {
  const apiKey = useRef(frame.trimmedKey);
  apiKey.current = frame.trimmedKey;
  const [active, setActiveState] = useState<ActiveGallery | null>(null);
  const currentGallery = useRef<string | null>(null);
  currentGallery.current = active?.id ?? null;
  const setActive = (next: ActiveGallery | null) => {
    currentGallery.current = next?.id ?? null;
    setActiveState(next);
  };

  const selection = useSelectionView({ apiKey, currentGallery });
  const { loadSelections, loadAnnotatedPhotos, resetSelectionView } = selection;
  const reloadActive = useCallback(() => {
    loadSelections(currentGallery.current);
    loadAnnotatedPhotos(currentGallery.current);
  }, [loadSelections, loadAnnotatedPhotos]);
  const list = useGalleryList(apiKey, reloadActive);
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

  const ops: ManageOps = {
    showPublishedGallery(galleryId, url, name, sourceFolder) {
      if (sourceFolder) saveGallerySourceFolder(galleryId, sourceFolder);
      showGallery({ id: galleryId, name, link: url, sourceFolder });
      void refreshGalleries();
      reloadActive();
    },
    refreshGalleries,
    saveGallerySourceFolder,
    resetSelectionView,
  };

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
    await invokeCommand("delete_gallery", { serverUrl: SERVER_URL, galleryId: g.id, apiKey: apiKey.current });
    if (create.current.interruptedGalleryId === g.id) create.current.clearInterruptedNotice();
    if (currentGallery.current === g.id) {
      setActive(null);
      resetSelectionView();
    }
    await refreshGalleries();
  });

  const unlocking = useGalleryAction(async (g) => {
    await invokeCommand("unlock_gallery", { serverUrl: SERVER_URL, galleryId: g.id, apiKey: apiKey.current });
    await refreshGalleries();
  });

  const activeSummary = (active && list.galleries?.find((g) => g.id === active.id)) ?? null;

  const model: Omit<ManageModel, "dialogs"> = {
    ops,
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
  return { ...model, dialogs: createElement(ManageDialogs, { model }) };
}
