import i18next from "i18next";
import { describe, expect, it } from "vitest";
import { resources } from "../../../src/i18n";
import { KNOWN_ERROR_CODES } from "../../../src/frame/errors";

type Table = Record<string, Record<string, string>>;
const tables = Object.entries(resources).map(([lang, { translation }]) => [lang, translation as Table] as const);
const english = resources.en.translation as Table;

function entries(table: Table): [string, string][] {
  return Object.entries(table).flatMap(([section, texts]) =>
    Object.entries(texts).map(([key, text]) => [`${section}.${key}`, text] as [string, string]),
  );
}
const placeholders = (text: string) => [...text.matchAll(/{{\s*(\w+)\s*}}/g)].map((m) => m[1]).sort();

describe("text tables", () => {
  it("English holds the 209 keys, one per error code plus unknown", () => {
    expect(entries(english)).toHaveLength(209);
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
    expect(ours.size).toBe(209);
  });

  it.each([
    ["en", 0, "0 images detected"],
    ["en", 1, "1 image detected"],
    ["es", 0, "0 imágenes detectadas"],
    ["es", 1, "1 imagen detectada"],
    ["fr", 0, "0 image détectée"],
    ["fr", 2, "2 images détectées"],
    ["pt", 0, "0 imagem detectada"],
    ["pt-BR", 1, "1 imagem detectada"],
    ["fr-CA", 1, "1 image détectée"],
    ["de", 3, "3 images detected"],
  ])("plural of folders.imagesDetected in %s for %d", async (lng, count, text) => {
    const t = await textsFor(lng);
    expect(t("folders.imagesDetected", { count })).toBe(text);
  });

  it("inserts values as they are and leaves a placeholder without value as written", async () => {
    const t = await textsFor("en");
    expect(t("galleries.confirmUnlock", { name: "<b>A & B</b>" })).toBe(
      'The client will be able to select and deselect photos again for "<b>A & B</b>".',
    );
    expect(t("errors.photoUploadFailed", { detail: "timeout" })).toBe("Failed to upload {{fileName}} (timeout)");
  });
});

async function textsFor(lng: string) {
  const instance = i18next.createInstance();
  await instance.init({ ...(await import("../../../src/i18n")).textOptions, lng });
  return instance.t;
}
