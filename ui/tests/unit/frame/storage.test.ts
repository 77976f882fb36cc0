import { afterEach, describe, expect, it, vi } from "vitest";
import { readStored, writeStored } from "../../../src/frame/storage";

afterEach(() => vi.unstubAllGlobals());

describe("storage", () => {
  it("reads and writes through local storage", () => {
    const store = new Map<string, string>();
    vi.stubGlobal("localStorage", {
      getItem: (k: string) => store.get(k) ?? null,
      setItem: (k: string, v: string) => void store.set(k, v),
    });
    writeStored("quillmere:lang", "fr");
    expect(readStored("quillmere:lang")).toBe("fr");
    expect(readStored("quillmere:other")).toBeUndefined();
  });

  it("a full or refused storage behaves as empty and never throws", () => {
    vi.stubGlobal("localStorage", {
      getItem: () => {
        throw new Error("SecurityError");
      },
      setItem: () => {
        throw new Error("QuotaExceededError");
      },
    });
    expect(readStored("quillmere:lang")).toBeUndefined();
    expect(() => writeStored("quillmere:lang", "fr")).not.toThrow();
  });
});
