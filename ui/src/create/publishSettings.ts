import { FORMAT_LABELS, isPosition, type Position } from "./catalog";
import { cutText } from "./watermarkText";

export type WatermarkKind = "text" | "logo";

/** The watermark, size and format choices kept between starts. Key order is the stored order. */
export interface PublishSettings {
  kind: WatermarkKind;
  text: string;
  logoPath: string | null;
  position: Position;
  opacity: number;
  scale: number;
  margin: number;
  maxDimension: number;
  enabledFormats: string[];
}

export const SLIDERS = {
  opacity: { min: 0, max: 100, step: 1, fallback: 70 },
  scale: { min: 20, max: 75, step: 1, fallback: 20 },
  margin: { min: 0, max: 10, step: 1, fallback: 3 },
  maxDimension: { min: 600, max: 1600, step: 8, fallback: 1600 },
} as const;
export type SliderKey = keyof typeof SLIDERS;

export function defaultPublishSettings(placeholderText: string): PublishSettings {
  return {
    kind: "text",
    text: placeholderText,
    logoPath: null,
    position: "bottomRight",
    opacity: SLIDERS.opacity.fallback,
    scale: SLIDERS.scale.fallback,
    margin: SLIDERS.margin.fallback,
    maxDimension: SLIDERS.maxDimension.fallback,
    enabledFormats: [...FORMAT_LABELS],
  };
}

/** A finite number limited to min..max; anything else gives the fallback. */
export function clampSetting(value: unknown, min: number, max: number, fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(max, Math.max(min, value));
}

function slider(stored: Record<string, unknown>, key: SliderKey): number {
  const { min, max, fallback } = SLIDERS[key];
  return clampSetting(stored[key], min, max, fallback);
}

function loadFormats(value: unknown): string[] {
  if (!Array.isArray(value)) return [...FORMAT_LABELS];
  const kept: string[] = [];
  for (const item of value) {
    if (typeof item === "string" && FORMAT_LABELS.includes(item) && !kept.includes(item)) kept.push(item);
  }
  return kept;
}

function parseStoredObject(raw: string): Record<string, unknown> | null {
  const parsed: unknown = JSON.parse(raw);
  return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed)
    ? (parsed as Record<string, unknown>)
    : null;
}

/** Reads the stored settings over the defaults; unreadable JSON or a non-text `text` gives all defaults. */
export function loadPublishSettings(raw: string | undefined, placeholderText: string): PublishSettings {
  const defaults = defaultPublishSettings(placeholderText);
  if (raw === undefined) return defaults;
  let stored: Record<string, unknown> | null;
  try {
    stored = parseStoredObject(raw);
  } catch {
    return defaults;
  }
  if (stored === null) return defaults;
  const merged: Record<string, unknown> = { ...defaults, ...stored };
  if (typeof merged.text !== "string") return defaults;
  return {
    kind: merged.kind === "logo" ? "logo" : "text",
    text: cutText(merged.text),
    logoPath: typeof merged.logoPath === "string" ? merged.logoPath : null,
    position: isPosition(merged.position) ? merged.position : defaults.position,
    opacity: slider(merged, "opacity"),
    scale: slider(merged, "scale"),
    margin: slider(merged, "margin"),
    maxDimension: slider(merged, "maxDimension"),
    enabledFormats: loadFormats(merged.enabledFormats),
  };
}

/** The stored JSON text, keys in the record's order. */
export function serializePublishSettings(settings: PublishSettings): string {
  const ordered: PublishSettings = {
    kind: settings.kind,
    text: settings.text,
    logoPath: settings.logoPath,
    position: settings.position,
    opacity: settings.opacity,
    scale: settings.scale,
    margin: settings.margin,
    maxDimension: settings.maxDimension,
    enabledFormats: settings.enabledFormats,
  };
  return JSON.stringify(ordered);
}
