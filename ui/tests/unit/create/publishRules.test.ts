import { describe, expect, it } from "vitest";
import {
  buildPreset,
  canPublish,
  EMPTY_GALLERY_FORM,
  previewLanguage,
  publishArguments,
  stylePreviewUrl,
  type PublishReadiness,
} from "../../../src/create/publishRules";
import { loadPublishSettings } from "../../../src/create/publishSettings";

const SETTINGS = loadPublishSettings(undefined, "© Your Name");

describe("buildPreset", () => {
  it("divides the percents and keeps the text untrimmed", () => {
    expect(buildPreset({ ...SETTINGS, text: "  © Me  ", position: "center", margin: 4 })).toEqual({
      content: { kind: "text", text: "  © Me  " },
      position: "center",
      opacity: 0.7,
      scale: 0.2,
      margin: 0.04,
      maxDimension: 1600,
    });
  });

  it("uses the logo path for the logo kind", () => {
    expect(buildPreset({ ...SETTINGS, kind: "logo", logoPath: "/p/logo.png" })?.content).toEqual({
      kind: "logo",
      path: "/p/logo.png",
    });
  });

  it.each([
    ["text of spaces only", { text: "   " }],
    ["empty text", { text: "" }],
    ["logo kind without a logo", { kind: "logo" as const, logoPath: null }],
  ])("gives no preset for %s", (_name, change) => {
    expect(buildPreset({ ...SETTINGS, ...change })).toBeNull();
  });
});

describe("canPublish", () => {
  const ready: PublishReadiness = {
    sourceFolder: "/photos",
    imageCount: 3,
    preset: buildPreset(SETTINGS),
    galleryName: "Alice",
    trimmedKey: "key",
    running: false,
  };

  it("holds when everything is in place", () => {
    expect(canPublish(ready)).toBe(true);
  });

  it.each([
    ["no folder", { sourceFolder: null }],
    ["no images", { imageCount: 0 }],
    ["no preset", { preset: null }],
    ["a blank name", { galleryName: "  " }],
    ["no key", { trimmedKey: "" }],
    ["a running publish", { running: true }],
  ])("fails with %s", (_name, change) => {
    expect(canPublish({ ...ready, ...change })).toBe(false);
  });
});

describe("publishArguments", () => {
  const preset = buildPreset(SETTINGS)!;
  const source = { publicBaseUrl: "https://pub.test", sourceFolder: "/photos", extensions: ["jpg", "jpeg"], preset };

  it("builds the form's and the source's arguments in order", () => {
    const args = publishArguments(
      {
        ...EMPTY_GALLERY_FORM,
        name: " Alice & Bob ",
        subtitle: "  Wedding ",
        date: "2026-05-01",
        clientReference: " REF-1 ",
        targetSelectionCount: "12",
        style: "sauge",
        allowAudioAnnotations: true,
      },
      source,
    );
    expect(Object.entries(args)).toEqual([
      ["publicBaseUrl", "https://pub.test"],
      ["name", " Alice & Bob "],
      ["subtitle", "Wedding"],
      ["date", "2026-05-01"],
      ["clientReference", "REF-1"],
      ["targetSelectionCount", 12],
      ["style", "sauge"],
      ["allowTextAnnotations", false],
      ["allowAudioAnnotations", true],
      ["allowDrawingAnnotations", false],
      ["sourceFolder", "/photos"],
      ["extensions", ["jpg", "jpeg"]],
      ["preset", preset],
    ]);
  });

  it.each([
    ["blank optional fields", { subtitle: "   ", clientReference: " ", date: "", targetSelectionCount: " " }, {
      subtitle: null, clientReference: null, date: null, targetSelectionCount: null,
    }],
    ["a zero count", { targetSelectionCount: "0" }, { targetSelectionCount: 0 }],
    ["a fractional count", { targetSelectionCount: "2.5" }, { targetSelectionCount: 2.5 }],
    ["a count beyond any number", { targetSelectionCount: "1e999" }, { targetSelectionCount: "1e999" }],
  ])("sends %s", (_name, change, expected) => {
    expect(publishArguments({ ...EMPTY_GALLERY_FORM, ...change }, source)).toMatchObject(expected);
  });
});

describe("previewLanguage", () => {
  it.each([
    ["fr", "fr"],
    ["fr-CA", "fr"],
    ["pt-BR", "pt"],
    ["es", "es"],
    ["en", "en"],
    ["de-DE", "en"],
    ["", "en"],
    [undefined, "en"],
  ])("%s gives %s", (language, expected) => {
    expect(previewLanguage(language)).toBe(expected);
  });

  it("encodes the style into the preview link", () => {
    expect(stylePreviewUrl("https://site.test/gallery-preview.html", "a&b c", "pt-BR")).toBe(
      "https://site.test/gallery-preview.html?style=a%26b%20c&lang=pt",
    );
  });
});
