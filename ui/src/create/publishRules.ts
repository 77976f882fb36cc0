import type { PublishDetails } from "../bridge/commands";
import type { WatermarkContent, WatermarkPreset } from "../bridge/commandTable";
import type { PublishSettings } from "./publishSettings";
import { cutText } from "./watermarkText";

/** The preset a publish sends, or null while the watermark is not usable. */
export function buildPreset(settings: PublishSettings): WatermarkPreset | null {
  let content: WatermarkContent;
  if (settings.kind === "text") {
    const text = cutText(settings.text);
    if (text.trim() === "") return null;
    content = { kind: "text", text };
  } else {
    if (settings.logoPath === null) return null;
    content = { kind: "logo", path: settings.logoPath };
  }
  return {
    content,
    position: settings.position,
    opacity: settings.opacity / 100,
    scale: settings.scale / 100,
    margin: settings.margin / 100,
    maxDimension: settings.maxDimension,
  };
}

/** The gallery fields of the form, as typed. */
export interface GalleryForm {
  name: string;
  subtitle: string;
  date: string;
  clientReference: string;
  targetSelectionCount: string;
  style: string;
  allowTextAnnotations: boolean;
  allowAudioAnnotations: boolean;
  allowDrawingAnnotations: boolean;
}

export const EMPTY_GALLERY_FORM: GalleryForm = {
  name: "",
  subtitle: "",
  date: "",
  clientReference: "",
  targetSelectionCount: "",
  style: "aurore",
  allowTextAnnotations: false,
  allowAudioAnnotations: false,
  allowDrawingAnnotations: false,
};

export interface PublishReadiness {
  sourceFolder: string | null;
  imageCount: number;
  preset: WatermarkPreset | null;
  galleryName: string;
  trimmedKey: string;
  running: boolean;
}

export function canPublish(state: PublishReadiness): boolean {
  return (
    state.sourceFolder !== null &&
    state.imageCount > 0 &&
    state.preset !== null &&
    state.galleryName.trim() !== "" &&
    state.trimmedKey !== "" &&
    !state.running
  );
}

function trimmedOrNull(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

/**
 * The target count as the number the text denotes. A text that denotes no finite number is
 * sent as it stands, so the command refuses it instead of receiving null.
 */
function targetCount(text: string): number | string | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : trimmed;
}

/** Where a publish takes its photos from and how it marks them. */
export interface PublishSource {
  publicBaseUrl: string;
  sourceFolder: string;
  extensions: string[];
  preset: WatermarkPreset;
}

export function publishArguments(form: GalleryForm, source: PublishSource): PublishDetails {
  return {
    publicBaseUrl: source.publicBaseUrl,
    name: form.name,
    subtitle: trimmedOrNull(form.subtitle),
    date: form.date === "" ? null : form.date,
    clientReference: trimmedOrNull(form.clientReference),
    targetSelectionCount: targetCount(form.targetSelectionCount),
    style: form.style,
    allowTextAnnotations: form.allowTextAnnotations,
    allowAudioAnnotations: form.allowAudioAnnotations,
    allowDrawingAnnotations: form.allowDrawingAnnotations,
    sourceFolder: source.sourceFolder,
    extensions: source.extensions,
    preset: source.preset,
  };
}

const PREVIEW_LANGUAGES = ["fr", "es", "pt"];

export function previewLanguage(language: string | undefined): string {
  const prefix = (language ?? "").slice(0, 2) || "en";
  return PREVIEW_LANGUAGES.includes(prefix) ? prefix : "en";
}

export function stylePreviewUrl(pageUrl: string, style: string, language: string | undefined): string {
  return `${pageUrl}?style=${encodeURIComponent(style)}&lang=${previewLanguage(language)}`;
}
