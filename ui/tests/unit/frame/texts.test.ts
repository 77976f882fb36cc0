import { describe, expect, it } from "vitest";
import { resources, textsIn } from "../../../src/i18n";
import { KNOWN_ERROR_CODES } from "../../../src/frame/errors";

type Table = Record<string, Record<string, string>>;
const tables = Object.entries(resources).map(([lang, { translation }]) => [lang, translation as Table] as const);
const english = resources.en.translation as Table;

function entries(table: Table): [string, string][] {
  return Object.entries(table).flatMap(([section, texts]) =>
    Object.entries(texts).map(([key, text]) => [`${section}.${key}`, text] as [string, string]),
  );
}
// The 209 texts of the screens plus the six of the key store.
const KEY_COUNT = 215;
const placeholders = (text: string) => [...text.matchAll(/{{\s*(\w+)\s*}}/g)].map((m) => m[1]).sort();

describe("text tables", () => {
  it("English holds every key, one per error code plus unknown", () => {
    expect(entries(english)).toHaveLength(KEY_COUNT);
    expect(Object.keys(english.errors).sort()).toEqual([...KNOWN_ERROR_CODES, "unknown"].sort());
  });

  it.each(tables)("%s has the same sections, keys and placeholders as English", (_lang, table) => {
    expect(Object.keys(table)).toEqual(Object.keys(english));
    const ours = new Map(entries(table));
    for (const [key, text] of entries(english)) {
      expect(ours.has(key), key).toBe(true);
      expect(placeholders(ours.get(key)!), key).toEqual(placeholders(text));
      expect(ours.get(key)!.trim(), key).not.toBe("");
    }
    expect(ours.size).toBe(KEY_COUNT);
  });

  it.each([
    ["en", 0, "0 images detected"],
    ["en", 1, "1 image detected"],
    ["en", 2, "2 images detected"],
    ["en", 1_000_000, "1000000 images detected"],
    ["fr", 0, "0 image détectée"],
    ["fr", 1, "1 image détectée"],
    ["fr", 2, "2 images détectées"],
    ["fr", 1_000_000, "1000000 images détectées"],
    ["es", 0, "0 imágenes detectadas"],
    ["es", 1, "1 imagen detectada"],
    ["es", 2, "2 imágenes detectadas"],
    ["es", 1_000_000, "1000000 imágenes detectadas"],
    ["pt", 0, "0 imagem detectada"],
    ["pt", 1, "1 imagem detectada"],
    ["pt", 2, "2 imagens detectadas"],
    ["pt", 1_000_000, "1000000 imagens detectadas"],
    ["pt-BR", 1, "1 imagem detectada"],
    ["fr-CA", 1_000_000, "1000000 images détectées"],
    ["de", 3, "3 images detected"],
  ])("plural of folders.imagesDetected in %s for %d", (lng, count, text) => {
    expect(textsIn(lng).t("folders.imagesDetected", { count })).toBe(text);
  });

  it("every count takes one of the two stored forms, also for the other plural key", () => {
    expect(textsIn("es").t("galleries.annotationsCount", { count: 2_000_000 })).toBe("2000000 comentarios");
    expect(textsIn("fr").t("galleries.annotationsCount", { count: 0 })).toBe("0 commentaire");
  });

  it("inserts values as they are and leaves a placeholder without value as written", () => {
    const { t } = textsIn("en");
    expect(t("galleries.confirmUnlock", { name: "<b>A & B</b>" })).toBe(
      'The client will be able to select and deselect photos again for "<b>A & B</b>".',
    );
    expect(t("errors.photoUploadFailed", { detail: "timeout" })).toBe("Failed to upload {{fileName}} (timeout)");
  });
});
