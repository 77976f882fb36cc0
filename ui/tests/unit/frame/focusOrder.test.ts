import { describe, expect, it } from "vitest";
import { menuItemAfterKey, trappedTabStop } from "../../../src/frame/focusOrder";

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
