import { describe, expect, it } from "vitest";
import { filterGalleries } from "../../../src/manage/galleryFilter";
import { anchoredScroll, findRowIndex, rowHeight, rowOffsets, visibleRange, withGrowth } from "../../../src/manage/virtualList";
import type { GallerySummary } from "../../../src/manage/types";

function gallery(id: string, extra: Partial<GallerySummary> = {}): GallerySummary {
  return { id, name: `Gallery ${id}`, accessToken: `t${id}`, photoCount: 0, selectedCount: 0, annotatedCount: 0, ...extra };
}

describe("filterGalleries", () => {
  const list = [
    gallery("1", { name: "Wedding Anna", clientReference: null }),
    gallery("2", { name: "Portraits", clientReference: "REF-Anna", lockedAt: "2024-05-01" }),
    gallery("3", { name: "Corporate", lockedAt: "2024-05-02" }),
  ];
  it.each([
    ["", false, ["1", "2", "3"]],
    ["   ", false, ["1", "2", "3"]],
    ["  anna ", false, ["1", "2"]],
    ["ref-ANNA", false, ["2"]],
    ["", true, ["2", "3"]],
    ["anna", true, ["2"]],
    ["nothing", false, []],
  ])("filter %j locked-only %s", (text, lockedOnly, ids) => {
    expect(filterGalleries(list, text, lockedOnly).map((g) => g.id)).toEqual(ids);
  });
});

describe("virtual list geometry", () => {
  it("takes 72 px only for a non-empty client reference", () => {
    expect([null, undefined, "", "R"].map((r) => rowHeight(gallery("x", { clientReference: r })))).toEqual([56, 56, 56, 72]);
  });

  const rows = [gallery("a"), gallery("b", { clientReference: "r" }), gallery("c"), gallery("d")];
  const offsets = rowOffsets(rows);

  it("builds offsets ending in the total height", () => {
    expect(offsets).toEqual([0, 56, 128, 184, 240]);
  });

  it("adds the growth of rows whose state line wraps; an unchanged growth is the same object", () => {
    const growth = withGrowth(withGrowth(new Map(), "b", 20), "d", 40);
    expect(rowOffsets(rows, growth)).toEqual([0, 56, 148, 204, 300]);
    expect(withGrowth(growth, "b", 20)).toBe(growth);
    expect(withGrowth(growth, "a", 0)).toBe(growth);
    expect([...withGrowth(growth, "b", 0).keys()]).toEqual(["d"]);
  });

  it.each([
    ["a row above the view grew: the view moves with its top row", 130, 150],
    ["the top row itself grew: the view stays", 60, 60],
    ["at the top", 0, 0],
  ])("keeps the view when rows change height: %s", (_case, scrollTop, kept) => {
    expect(anchoredScroll(offsets, rowOffsets(rows, new Map([["b", 20]])), scrollTop)).toBe(kept);
  });

  it.each([
    [0, 0],
    [55, 0],
    [56, 1],
    [127, 1],
    [128, 2],
    [239, 3],
    [10_000, 3],
    [-5, 0],
  ])("findRowIndex at y=%i is row %i", (y, row) => {
    expect(findRowIndex(offsets, y)).toBe(row);
  });

  it("handles no rows and one row", () => {
    expect(findRowIndex([0], 100)).toBe(0);
    expect(findRowIndex([0, 56], 1000)).toBe(0);
    expect(visibleRange([0], 0)).toEqual({ first: 0, end: 0 });
  });

  it("windows 5,000 rows around the scroll position with the overscan", () => {
    const many = rowOffsets(Array.from({ length: 5000 }, (_, i) => gallery(String(i))));
    const total = many[5000];
    expect(visibleRange(many, 0)).toEqual({ first: 0, end: 11 }); // the row starting at 560 px is built
    expect(visibleRange(many, 56 * 100)).toEqual({ first: 96, end: 111 });
    expect(visibleRange(many, total - 360)).toEqual({ first: 4990, end: 5000 });
    for (const scroll of [0, 56 * 2500, total - 360]) {
      const { first, end } = visibleRange(many, scroll);
      expect(end - first).toBeLessThanOrEqual(15);
      expect(many[first]).toBeLessThanOrEqual(Math.max(0, scroll - 200));
      expect(many[end]).toBeGreaterThanOrEqual(Math.min(total, scroll + 360));
    }
  });
});
