import { describe, expect, it } from "vitest";
import { menuItemAfterKey, stopNearLostFocus, tabDirection, trappedTabStop } from "../../../src/frame/focusOrder";

describe("trappedTabStop", () => {
  it.each([
    [2, 3, false, 0],
    [0, 3, true, 2],
    [1, 3, false, null],
    [1, 3, true, null],
    [-1, 3, false, 0],
    [-1, 3, true, 2],
    [0, 1, false, 0],
    [0, 1, true, 0],
    [-1, 0, false, null],
  ])("from %d of %d (backwards %s) goes to %s", (current, count, backwards, next) => {
    expect(trappedTabStop(current, count, backwards)).toBe(next);
  });
});

describe("menuItemAfterKey", () => {
  it.each([
    ["ArrowDown", 0, 1], ["ArrowDown", 2, 0], ["ArrowDown", -1, 0],
    ["ArrowUp", 1, 0], ["ArrowUp", 0, 2], ["ArrowUp", -1, 2],
    ["Home", 2, 0], ["End", 0, 2], ["Tab", 1, null], ["a", 1, null],
  ])("%s from %d of 3 goes to %s", (key, current, next) => {
    expect(menuItemAfterKey(key as string, current as number, 3)).toBe(next);
  });
});

describe("tabDirection", () => {
  const plain = { key: "Tab", code: "Tab", shiftKey: false, altKey: false, ctrlKey: false, metaKey: false };
  it.each([
    ["Tab", {}, "forward"],
    ["Shift+Tab", { shiftKey: true }, "backward"],
    ["X11 Shift+Tab (ISO_Left_Tab, no key name)", { key: "Unidentified", shiftKey: true }, "backward"],
    ["Tab without a key name", { key: "Unidentified" }, "forward"],
    ["Tab remapped to another physical key", { code: "CapsLock" }, "forward"],
    ["another unnamed key", { key: "Unidentified", code: "KeyQ" }, null],
    ["a key on the Tab key's place that names itself", { key: "q" }, null],
    ["Ctrl+Tab", { ctrlKey: true }, null],
    ["Alt+Shift+Tab", { altKey: true, shiftKey: true }, null],
    ["Meta+Tab", { metaKey: true }, null],
  ])("%s", (_name, change, direction) => {
    expect(tabDirection({ ...plain, ...change })).toBe(direction);
  });
});

describe("stopNearLostFocus", () => {
  it.each([
    [2, 5, 1],
    [5, 5, 4],
    [0, 5, 0],
    [7, 5, 4],
    [0, 0, null],
    [1, 1, 0],
  ])("with %d of %d stops before the lost control, focus goes to %s", (before, count, stop) => {
    expect(stopNearLostFocus(before, count)).toBe(stop);
  });
});
