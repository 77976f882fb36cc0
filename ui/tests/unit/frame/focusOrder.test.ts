import { describe, expect, it } from "vitest";
import { menuItemAfterKey, movesFocusByKey, stopNearLostFocus, tabDirection, trappedTabStop } from "../../../src/frame/focusOrder";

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
  // Stops as letters: "b" a button or link that no key changes, "f" a field, list or check box.
  it.each([
    ["bbbbb", 2, 1],
    ["bbbbb", 5, 4],
    ["bbbbb", 0, 0],
    ["bbbbb", 7, 4],
    ["", 0, null],
    ["b", 1, 0],
    // A field just before the lost control: the stop that took its place.
    ["bffbb", 3, 3],
    ["bbf", 3, 1],
    ["fbb", 1, 1],
    ["ff", 1, null],
    ["fffb", 0, 3],
  ])("stops %j with %d before the lost control: focus goes to %s", (stops, before, stop) => {
    expect(stopNearLostFocus([...stops].map((kind) => kind === "b"), before)).toBe(stop);
  });
});

describe("movesFocusByKey", () => {
  const plain = { key: "Tab", code: "Tab", shiftKey: false, altKey: false, ctrlKey: false, metaKey: false };
  it.each([
    ["Tab", {}, true],
    ["Shift+Tab from X11", { key: "Unidentified", shiftKey: true }, true],
    ["Space", { key: " ", code: "Space" }, true],
    ["Escape", { key: "Escape", code: "Escape" }, true],
    ["Shift alone", { key: "Shift", code: "ShiftLeft", shiftKey: true }, false],
    ["Ctrl+C", { key: "c", code: "KeyC", ctrlKey: true }, false],
    ["Alt+Tab", { altKey: true }, false],
  ])("%s", (_name, change, keyboard) => {
    expect(movesFocusByKey({ ...plain, ...change })).toBe(keyboard);
  });
});
