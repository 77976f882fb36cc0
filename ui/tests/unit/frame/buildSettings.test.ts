import { describe, expect, it } from "vitest";
import { buildSettings } from "../../../scripts/buildSettings";
import { BUILD_COMMIT, SITE_ORIGIN } from "../../../src/frame/constants";
import { formatError } from "../../../src/frame/errors";
import { resources, textsIn } from "../../../src/i18n";
import { UNIT_BUILD_SETTINGS } from "../buildValues";

describe("build settings", () => {
  it.each([
    ["given", { QUILLMERE_BUILD_ID: "abc1234", QUILLMERE_SITE_ORIGIN: "http://127.0.0.1:9" }, '"abc1234"', '"http://127.0.0.1:9"'],
    ["absent", {}, '"4880903"', '"https://quillmere.app"'],
    ["empty", { QUILLMERE_BUILD_ID: "", QUILLMERE_SITE_ORIGIN: "" }, '"4880903"', '"https://quillmere.app"'],
  ])("%s values become the page's constants", (_name, env, buildId, siteOrigin) => {
    const defines = buildSettings(env);
    expect(defines["import.meta.env.QUILLMERE_BUILD_ID"]).toBe(buildId);
    expect(defines["import.meta.env.QUILLMERE_SITE_ORIGIN"]).toBe(siteOrigin);
  });

  it.each(['4880903"', "a b", "x".repeat(65)])("refuses the build id %j", (id) => {
    expect(() => buildSettings({ QUILLMERE_BUILD_ID: id })).toThrow(/QUILLMERE_BUILD_ID/);
  });

  it("About's commit and the website in the update text come from the build", () => {
    expect(BUILD_COMMIT).toBe(UNIT_BUILD_SETTINGS.QUILLMERE_BUILD_ID);
    expect(SITE_ORIGIN).toBe(UNIT_BUILD_SETTINGS.QUILLMERE_SITE_ORIGIN);
    for (const lng of Object.keys(resources)) {
      const text = formatError({ code: "appUpdateRequired" }, textsIn(lng).t);
      expect(text.endsWith(` ${SITE_ORIGIN}`), text).toBe(true);
      expect(JSON.stringify(resources[lng as keyof typeof resources]), lng).not.toMatch(/https?:/);
    }
  });
});
