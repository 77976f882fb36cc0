// The fixed choices of the Create form, in display order.
import { POSITIONS, type Position } from "../bridge/commandTable";

export { POSITIONS, type Position };

export interface ImageFormat {
  label: string;
  extensions: readonly string[];
}

export const IMAGE_FORMATS: readonly ImageFormat[] = [
  { label: "JPEG", extensions: ["jpg", "jpeg"] },
  { label: "PNG", extensions: ["png"] },
  { label: "WEBP", extensions: ["webp"] },
  { label: "TIFF", extensions: ["tiff", "tif"] },
];

export const FORMAT_LABELS: readonly string[] = IMAGE_FORMATS.map((format) => format.label);

export const STYLES = [
  "aurore",
  "ivoire",
  "lin-naturel",
  "ardoise",
  "poudre",
  "contraste",
  "sauge",
  "corail",
  "bleu-nuit",
  "ocre",
  "graphite-acidule",
] as const;
export const DEFAULT_STYLE = "aurore";

export const LOGO_FILTER = { name: "Logo PNG", extensions: ["png"] };

export function isPosition(value: unknown): value is Position {
  return typeof value === "string" && (POSITIONS as readonly string[]).includes(value);
}

/** Extensions of the enabled formats, in table order whatever the toggling order. */
export function enabledExtensions(enabled: readonly string[]): string[] {
  return IMAGE_FORMATS.filter((format) => enabled.includes(format.label)).flatMap((format) => [
    ...format.extensions,
  ]);
}

/** Removes a present label, or appends an absent one at the end. */
export function toggleFormat(enabled: readonly string[], label: string): string[] {
  return enabled.includes(label) ? enabled.filter((item) => item !== label) : [...enabled, label];
}
