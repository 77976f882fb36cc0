import { describe, expect, it } from "vitest";
import { clampSetting, loadPublishSettings, serializePublishSettings } from "../../../src/create/publishSettings";
import { enabledExtensions, toggleFormat } from "../../../src/create/catalog";
import { cutText } from "../../../src/create/watermarkText";

const PLACEHOLDER = "© Your Name";
const DEFAULTS = loadPublishSettings(undefined, PLACEHOLDER);

describe("clampSetting", () => {
  it.each([
    [50, 50],
    [150, 100],
    [-3, 0],
    [12.5, 12.5],
    ["50", 70],
    [null, 70],
    [undefined, 70],
    [Number.NaN, 70],
    [Number.POSITIVE_INFINITY, 70],
  ])("%s gives %s", (value, expected) => {
    expect(clampSetting(value, 0, 100, 70)).toBe(expected);
  });
});

describe("loadPublishSettings", () => {
  it("gives the defaults with the placeholder text when nothing is stored", () => {
    expect(DEFAULTS).toEqual({
      kind: "text",
      text: PLACEHOLDER,
      logoPath: null,
      position: "bottomRight",
      opacity: 70,
      scale: 20,
      margin: 3,
      maxDimension: 1600,
      enabledFormats: ["JPEG", "PNG", "WEBP", "TIFF"],
    });
  });

  it.each([
    ["not JSON", "{oops"],
    ["a text that is not a string", JSON.stringify({ text: 5, opacity: 10 })],
    ["a JSON array", JSON.stringify([1, 2])],
    ["JSON null", "null"],
  ])("falls back to every default for %s", (_name, raw) => {
    expect(loadPublishSettings(raw, "© Votre nom")).toEqual({ ...DEFAULTS, text: "© Votre nom" });
  });

  it("lays stored keys over the defaults and applies the load rules", () => {
    const raw = JSON.stringify({
      opacity: 150,
      scale: 10,
      maxDimension: "1200",
      position: "middle",
      margin: 5,
      text: "x".repeat(300),
    });
    expect(loadPublishSettings(raw, PLACEHOLDER)).toEqual({
      ...DEFAULTS,
      opacity: 100,
      scale: 20,
      maxDimension: 1600,
      position: "bottomRight",
      margin: 5,
      text: "x".repeat(200),
    });
  });

  it.each([
    ["kind", { kind: "image" }, { kind: "text" }],
    ["kind logo", { kind: "logo", logoPath: "/a/logo.png" }, { kind: "logo", logoPath: "/a/logo.png" }],
    ["logoPath", { logoPath: 42 }, { logoPath: null }],
    ["formats not a list", { enabledFormats: "JPEG" }, { enabledFormats: ["JPEG", "PNG", "WEBP", "TIFF"] }],
    ["formats filtered", { enabledFormats: ["TIFF", "GIF", 3, "JPEG", "TIFF"] }, { enabledFormats: ["TIFF", "JPEG"] }],
    ["formats empty", { enabledFormats: [] }, { enabledFormats: [] }],
    ["position kept", { position: "auto" }, { position: "auto" }],
  ])("normalises a stored %s", (_name, stored, expected) => {
    expect(loadPublishSettings(JSON.stringify(stored), PLACEHOLDER)).toEqual({ ...DEFAULTS, ...expected });
  });

  it("writes the nine keys in order and reads them back unchanged", () => {
    const settings = { ...DEFAULTS, enabledFormats: ["PNG", "JPEG"], kind: "logo" as const, logoPath: "/l.png" };
    const text = serializePublishSettings({ ...settings });
    expect(Object.keys(JSON.parse(text))).toEqual([
      "kind", "text", "logoPath", "position", "opacity", "scale", "margin", "maxDimension", "enabledFormats",
    ]);
    expect(loadPublishSettings(text, "other")).toEqual(settings);
  });
});

describe("cutText", () => {
  it.each([
    ["short text unchanged", "abc", 200, "abc"],
    ["long text cut", "a".repeat(300), 200, "a".repeat(200)],
    ["emoji across the limit dropped whole", "a".repeat(199) + "😀b", 200, "a".repeat(199)],
    ["emoji ending at the limit kept", "a".repeat(198) + "😀b", 200, "a".repeat(198) + "😀"],
  ])("%s", (_name, text, limit, expected) => {
    expect(cutText(text, limit)).toBe(expected);
  });
});

describe("formats", () => {
  it("lists extensions in table order whatever the toggling order", () => {
    expect(enabledExtensions(["TIFF", "JPEG", "PNG", "WEBP"])).toEqual(["jpg", "jpeg", "png", "webp", "tiff", "tif"]);
    expect(enabledExtensions(["TIFF", "PNG"])).toEqual(["png", "tiff", "tif"]);
    expect(enabledExtensions([])).toEqual([]);
  });

  it("toggles a label off, and on again at the end", () => {
    const off = toggleFormat(["JPEG", "PNG", "WEBP"], "JPEG");
    expect(off).toEqual(["PNG", "WEBP"]);
    expect(toggleFormat(off, "JPEG")).toEqual(["PNG", "WEBP", "JPEG"]);
  });
});
