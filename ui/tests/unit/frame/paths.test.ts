import { describe, expect, it } from "vitest";
import { parentFolder } from "../../../src/frame/paths";

describe("parentFolder", () => {
  it.each([
    ["/home/ana/logo.png", "/home/ana"],
    ["C:\\Users\\ana\\logo.png", "C:\\Users\\ana"],
    ["/home/ana\\odd/logo.png", "/home/ana\\odd"],
    ["/logo.png", "/"],
    ["/", "/"],
    ["logo.png", "logo.png"],
    ["", ""],
  ])("%s -> %s", (path, folder) => {
    expect(parentFolder(path)).toBe(folder);
  });
});
