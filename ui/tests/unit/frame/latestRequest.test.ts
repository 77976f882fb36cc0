import { describe, expect, it } from "vitest";
import { latestRequest } from "../../../src/frame/latestRequest";

describe("latestRequest", () => {
  it("keeps only the newest request current, and none after a cancel", () => {
    const series = latestRequest();
    const first = series.begin();
    expect(first()).toBe(true);
    const second = series.begin();
    expect([first(), second()]).toEqual([false, true]);
    series.cancel();
    expect(second()).toBe(false);
    expect(series.begin()()).toBe(true);
  });

  it("keeps separate series apart", () => {
    const a = latestRequest();
    const b = latestRequest();
    const fromA = a.begin();
    b.begin();
    b.cancel();
    expect(fromA()).toBe(true);
  });
});
