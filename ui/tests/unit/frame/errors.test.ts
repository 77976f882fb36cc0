import { describe, expect, it } from "vitest";
import { errorDetail, formatError, isAppError } from "../../../src/frame/errors";
import { textsIn } from "../../../src/i18n";

const texts = textsIn("en");

const cyclic: Record<string, unknown> = { a: 1 };
cyclic.self = cyclic;

describe("formatError", () => {
  it.each<[string, unknown, string]>([
    ["a known code", { code: "unauthorized" }, "Invalid or missing API key"],
    ["a code with its fields", { code: "copyFailed", fileName: "a.jpg", detail: "disk full" }, "Failed to copy a.jpg (disk full)"],
    ["an unknown code", { code: "teapot", detail: "x" }, 'Unexpected error: {"code":"teapot","detail":"x"}'],
    ["a code that is not a text", { code: 7 }, 'Unexpected error: {"code":7}'],
    ["a shell text", "unknown command foo", "Unexpected error: unknown command foo"],
    ["an Error", new Error("boom"), "Unexpected error: boom"],
    ["null", null, "Unexpected error: null"],
    ["undefined", undefined, "Unexpected error: undefined"],
    ["a cyclic object", cyclic, "Unexpected error: [object Object]"],
    ["markup in a field", { code: "notADirectory", path: "<i>x</i>" }, "<i>x</i> is not a valid folder"],
  ])("%s", (_name, failure, text) => {
    expect(formatError(failure, texts.t)).toBe(text);
  });

  it("isAppError accepts only objects whose code is a known text", () => {
    expect([{ code: "unauthorized" }, { code: "nope" }, "unauthorized", null, []].map(isAppError)).toEqual([
      true, false, false, false, false,
    ]);
    expect(errorDetail(42)).toBe("42");
  });
});
