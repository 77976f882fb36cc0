// Each native command's arguments and answer, by name.
import type {
  AccountSettingsAnswer,
  FolderImage,
  GallerySummary,
  LanguageOption,
  NotificationEmailAnswer,
  PublishResult,
  SelectedPhoto,
} from "./replies";

export interface ServerCall {
  serverUrl: string;
  apiKey: string;
}

export type GalleryCall = ServerCall & { galleryId: string };

export interface ExportFiles {
  sourceFolder: string;
  outputFolder: string;
  selections: SelectedPhoto[];
  additionalExtensions: string[];
  includeAnnotations: boolean;
}

export interface AnnotationFiles {
  sourceFolder: string;
  selections: SelectedPhoto[];
}

export interface Decisions {
  overwriteFileNames: string[];
  skipFileNames: string[];
}

/** The user's answer to existing files: the names to overwrite and the names to skip. */
export interface ConflictDecisions {
  overwrite: string[];
  skip: string[];
}

/** The watermark positions the publish command takes; the Create form lists them in this order. */
export const POSITIONS = [
  "topLeft",
  "topRight",
  "bottomLeft",
  "bottomRight",
  "center",
  "auto",
  "random",
] as const;
export type Position = (typeof POSITIONS)[number];

export type WatermarkContent = { kind: "text"; text: string } | { kind: "logo"; path: string };

export interface WatermarkPreset {
  content: WatermarkContent;
  position: Position;
  opacity: number;
  scale: number;
  margin: number;
  maxDimension: number;
}

/** The named arguments of `publish_gallery`, in the order the command reads them. */
export interface PublishGalleryArgs {
  serverUrl: string;
  publicBaseUrl: string;
  name: string;
  subtitle: string | null;
  date: string | null;
  clientReference: string | null;
  targetSelectionCount: number | string | null;
  style: string;
  allowTextAnnotations: boolean;
  allowAudioAnnotations: boolean;
  allowDrawingAnnotations: boolean;
  sourceFolder: string;
  extensions: string[];
  preset: WatermarkPreset;
  apiKey: string;
}

export interface CommandTable {
  load_api_key: [Record<string, never>, string | null];
  save_api_key: [{ apiKey: string }, null];
  get_account_plan: [ServerCall, unknown];
  get_account_settings: [ServerCall, AccountSettingsAnswer];
  list_languages: [{ serverUrl: string }, LanguageOption[]];
  update_notification_email: [ServerCall & { notificationEmail: string }, NotificationEmailAnswer];
  update_language: [ServerCall & { language: string }, unknown];
  upload_logo: [ServerCall & { logoPath: string }, unknown];
  delete_account_logo: [ServerCall, unknown];
  list_galleries: [ServerCall, GallerySummary[]];
  delete_gallery: [GalleryCall, unknown];
  unlock_gallery: [GalleryCall, unknown];
  fetch_selections: [GalleryCall, SelectedPhoto[]];
  fetch_annotated_photos: [GalleryCall, SelectedPhoto[]];
  precheck_export_conflicts: [ExportFiles, string[]];
  export_selected: [GalleryCall & ExportFiles & Decisions, unknown];
  precheck_annotation_conflicts: [AnnotationFiles, string[]];
  download_annotations: [GalleryCall & AnnotationFiles & Decisions, unknown];
  list_images: [{ folder: string; extensions: string[] }, FolderImage[]];
  publish_gallery: [PublishGalleryArgs, PublishResult];
}

export type CommandName = keyof CommandTable;
