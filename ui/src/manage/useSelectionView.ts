import { useCallback, useMemo, useState, type MutableRefObject } from "react";
import { useTranslation } from "react-i18next";
import {
  downloadAnnotations,
  exportSelected,
  precheckAnnotationConflicts,
  precheckExportConflicts,
} from "../bridge/commands";
import { openPicker } from "../bridge/native";
import { readStored, writeStored, STORAGE_KEYS } from "../frame/storage";
import { isWorking, type TaskProgress } from "../frame/taskProgress";
import { useLatest } from "../frame/useLatest";
import { hasAnyAnnotation } from "./annotations";
import { ConflictQueue, type ConflictChoice, type ConflictPrompt } from "./conflicts";
import { parseExtensionList } from "./extensions";
import type { ConflictDecisions } from "./types";
import { nextTransferRun, transferLogLine, type TransferJob } from "./progressEvents";
import { useFileJob, type FileJob } from "./useFileJob";
import { useGalleryPhotos, type GalleryPhotos } from "./useGalleryPhotos";

// What the selection view needs to know of the active gallery.
export interface ActiveGalleryRefs {
  apiKey: MutableRefObject<string>;
  currentGallery: MutableRefObject<string | null>;
}

export interface SelectionTarget {
  galleryId: string | null;
  sourceFolder: string | null;
}

export interface SelectionView {
  selections: GalleryPhotos;
  annotated: GalleryPhotos;
  exportFolder: string | null;
  extensionsText: string;
  includeAnnotations: boolean;
  showIncludeAnnotations: boolean;
  exportJob: FileJob;
  downloadJob: FileJob;
  transferLog: string[];
  conflictPrompt: ConflictPrompt | null;
  loadSelections(galleryId: string | null): void;
  loadAnnotatedPhotos(galleryId: string | null): void;
  resetSelectionView(): void;
  pickExportFolder(): void;
  setExtensionsText(text: string): void;
  setIncludeAnnotations(on: boolean): void;
  exportSelection(target: SelectionTarget): void;
  downloadAnnotationFiles(target: SelectionTarget): void;
  answerConflict(choice: ConflictChoice): void;
  onExportProgress(payload: unknown): void;
  onAnnotationProgress(payload: unknown): void;
}

export function useSelectionView({ apiKey, currentGallery }: ActiveGalleryRefs): SelectionView {
  const { t } = useTranslation();
  const tRef = useLatest(t);

  const selections = useGalleryPhotos("fetch_selections", apiKey, currentGallery);
  const annotated = useGalleryPhotos("fetch_annotated_photos", apiKey, currentGallery);
  const [exportFolder, setExportFolder] = useState<string | null>(null);
  const [pickerStart, setPickerStart] = useState(() => readStored(STORAGE_KEYS.lastSelectionOutputDir) ?? null);
  const [extensionsText, setExtensionsTextState] = useState(
    () => readStored(STORAGE_KEYS.selectionAdditionalExtensions) ?? "",
  );
  const [includeAnnotations, setIncludeAnnotations] = useState(true);
  const [transferLog, setTransferLog] = useState<string[]>([]);
  const [conflictPrompt, setConflictPrompt] = useState<ConflictPrompt | null>(null);
  const conflicts = useMemo(() => new ConflictQueue(setConflictPrompt), []);
  const exportJob = useFileJob();
  const downloadJob = useFileJob();

  const { clear: clearSelections } = selections;
  const { clear: clearAnnotated } = annotated;
  const { reset: resetExport, update: updateExport } = exportJob;
  const { reset: resetDownload, update: updateDownload } = downloadJob;
  const resetSelectionView = useCallback(() => {
    clearSelections();
    clearAnnotated();
    setExportFolder(null);
    setIncludeAnnotations(true);
    resetExport();
    resetDownload();
    setTransferLog([]);
    conflicts.cancelAll();
  }, [clearSelections, clearAnnotated, resetExport, resetDownload, conflicts]);

  const pickExportFolder = useCallback(() => {
    void openPicker({ directory: true, defaultPath: pickerStart ?? undefined }).then((path) => {
      if (path === null) return;
      setExportFolder(path);
      setPickerStart(path);
      writeStored(STORAGE_KEYS.lastSelectionOutputDir, path);
    });
  }, [pickerStart]);

  const setExtensionsText = useCallback((text: string) => {
    setExtensionsTextState(text);
    writeStored(STORAGE_KEYS.selectionAdditionalExtensions, text);
  }, []);

  // A new transfer clears the log once its conflicts are settled; both kinds share one question queue.
  const launchTransfer = (
    job: FileJob,
    total: number,
    precheck: () => Promise<string[]>,
    execute: (decisions: ConflictDecisions) => Promise<unknown>,
  ) => {
    void job.launch({ precheck, ask: (names) => conflicts.ask(names), total, onLaunch: () => setTransferLog([]), execute });
  };

  const exportSelection = ({ galleryId, sourceFolder }: SelectionTarget) => {
    const photos = selections.photos;
    if (!galleryId || !sourceFolder || !exportFolder || !photos || photos.length === 0) return;
    if (isWorking(exportJob)) return;
    if (exportFolder === sourceFolder) {
      exportJob.fail({ code: "exportOutputSameAsSource" });
      return;
    }
    const files = {
      sourceFolder,
      outputFolder: exportFolder,
      selections: photos,
      additionalExtensions: parseExtensionList(extensionsText),
      includeAnnotations,
    };
    launchTransfer(exportJob, photos.length, () => precheckExportConflicts(files), (decisions) =>
      exportSelected(apiKey.current, galleryId, files, decisions),
    );
  };

  const downloadAnnotationFiles = ({ galleryId, sourceFolder }: SelectionTarget) => {
    const photos = annotated.photos;
    if (!galleryId || !sourceFolder || !photos || photos.length === 0) return;
    if (isWorking(downloadJob)) return;
    const files = { sourceFolder, selections: photos };
    launchTransfer(downloadJob, photos.length, () => precheckAnnotationConflicts(files), (decisions) =>
      downloadAnnotations(apiKey.current, galleryId, files, decisions),
    );
  };

  // Subscribed once at start-up: both handlers only use stable setters.
  const logTransfer = useCallback((job: TransferJob, payload: unknown) => {
    const line = transferLogLine(job, payload, tRef.current);
    if (line !== null) setTransferLog((log) => [...log, line]);
  }, [tRef]);
  const onExportProgress = useCallback(
    (payload: unknown) => {
      updateExport((run: TaskProgress) => nextTransferRun(run, payload));
      logTransfer("export", payload);
    },
    [updateExport, logTransfer],
  );
  const onAnnotationProgress = useCallback(
    (payload: unknown) => {
      updateDownload((run: TaskProgress) => nextTransferRun(run, payload));
      logTransfer("download", payload);
    },
    [updateDownload, logTransfer],
  );

  return {
    selections,
    annotated,
    exportFolder,
    extensionsText,
    includeAnnotations,
    showIncludeAnnotations: hasAnyAnnotation(selections.photos),
    exportJob,
    downloadJob,
    transferLog,
    conflictPrompt,
    loadSelections: selections.load,
    loadAnnotatedPhotos: annotated.load,
    resetSelectionView,
    pickExportFolder,
    setExtensionsText,
    setIncludeAnnotations,
    exportSelection,
    downloadAnnotationFiles,
    answerConflict: (choice) => conflicts.answer(choice),
    onExportProgress,
    onAnnotationProgress,
  };
}
