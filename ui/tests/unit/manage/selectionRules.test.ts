import { describe, expect, it } from "vitest";
import { parseExtensionList } from "../../../src/manage/extensions";
import { hasAnyAnnotation } from "../../../src/manage/annotations";
import { parseSourceFolderMap, sourceFolderFor } from "../../../src/manage/sourceFolders";
import type { AnnotationInfo } from "../../../src/manage/types";

describe("parseExtensionList", () => {
  it.each([
    ["CR2, .xmp,, ..NEF, cr2", ["cr2", "xmp", "nef"]],
    ["", []],
    [" , ,. ", []],
    ["raw", ["raw"]],
    ["XMP,xmp,.XMP", ["xmp"]],
    [". nef", [" nef"]], // white space between the dots and the letters stays for the native side
  ])("%j", (text, list) => {
    expect(parseExtensionList(text)).toEqual(list);
  });
});

describe("hasAnyAnnotation", () => {
  const photo = (annotation: AnnotationInfo) => ({ id: "p", fileName: "a.jpg", annotation });
  it.each<[string, AnnotationInfo[] | null, boolean]>([
    ["no selections", null, false],
    ["empty selections", [], false],
    ["empty annotations", [{}, { text: "", hasAudio: false, hasDrawing: false }, { text: null }], false],
    ["a comment", [{}, { text: "Crop tighter" }], true],
    ["a voice note", [{ hasAudio: true, audioExtension: "m4a" }], true],
    ["a drawing", [{ hasDrawing: true }], true],
  ])("%s", (_, annotations, expected) => {
    expect(hasAnyAnnotation(annotations && annotations.map(photo))).toBe(expected);
  });
});

describe("gallery source folder map", () => {
  it.each<[string | undefined, Record<string, string>]>([
    [undefined, {}],
    ["not json", {}],
    ["[\"a\"]", {}],
    ["null", {}],
    ["\"text\"", {}],
    ['{"g1":"/photos/one","g2":7}', { g1: "/photos/one" }],
  ])("reads %j", (text, map) => {
    expect(parseSourceFolderMap(text)).toEqual(map);
  });

  it("reads only own entries, also for prototype names", () => {
    const map = parseSourceFolderMap('{"__proto__":"/p","g":"/g"}');
    expect(sourceFolderFor(map, "__proto__")).toBe("/p");
    expect(sourceFolderFor(map, "constructor")).toBeNull();
    expect(sourceFolderFor(map, "toString")).toBeNull();
    expect(sourceFolderFor(map, "g")).toBe("/g");
  });
});
