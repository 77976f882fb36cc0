import type { GallerySummary } from "./types";
import { hasClientReference } from "./galleryFilter";

export const GALLERY_ROW_HEIGHT = 56;
export const GALLERY_ROW_HEIGHT_WITH_REFERENCE = 72;
export const GALLERY_LIST_VIEWPORT = 360;
export const GALLERY_LIST_OVERSCAN = 200;

/** Px that rows grow by, per gallery id, where their state line wraps onto more lines. */
export type RowGrowth = ReadonlyMap<string, number>;
const NO_GROWTH: RowGrowth = new Map();

// A row's height with its state line on one line.
export function rowHeight(g: GallerySummary): number {
  return hasClientReference(g) ? GALLERY_ROW_HEIGHT_WITH_REFERENCE : GALLERY_ROW_HEIGHT;
}

// n + 1 offsets for n rows: the top of each row, then the total height.
export function rowOffsets(rows: readonly GallerySummary[], growth: RowGrowth = NO_GROWTH): number[] {
  const offsets = new Array<number>(rows.length + 1);
  offsets[0] = 0;
  rows.forEach((row, i) => {
    offsets[i + 1] = offsets[i] + rowHeight(row) + (growth.get(row.id) ?? 0);
  });
  return offsets;
}

/** The growth with one row's figure set; the same object when it does not change. */
export function withGrowth(growth: RowGrowth, id: string, px: number): RowGrowth {
  if ((growth.get(id) ?? 0) === px) return growth;
  const next = new Map(growth);
  if (px === 0) next.delete(id);
  else next.set(id, px);
  return next;
}

/**
 * Where the list should scroll to when rows above change height while it shows the same rows: the
 * row at the top of the view keeps its place on screen.
 */
export function anchoredScroll(before: readonly number[], after: readonly number[], scrollTop: number): number {
  const anchor = findRowIndex(before, scrollTop);
  return Math.max(0, scrollTop + (after[anchor] ?? 0) - (before[anchor] ?? 0));
}

// The last row whose top is at or above y, clamped to the rows that exist.
export function findRowIndex(offsets: readonly number[], y: number): number {
  let lo = 0;
  let hi = offsets.length - 2;
  if (hi < 0) return 0;
  while (lo < hi) {
    const mid = Math.floor((lo + hi + 1) / 2);
    if (offsets[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// The rows [first, end) to build for a scroll position.
export function visibleRange(offsets: readonly number[], scrollOffset: number): { first: number; end: number } {
  const n = offsets.length - 1;
  const first = findRowIndex(offsets, Math.max(0, scrollOffset - GALLERY_LIST_OVERSCAN));
  const last = findRowIndex(offsets, scrollOffset + GALLERY_LIST_VIEWPORT + GALLERY_LIST_OVERSCAN);
  return { first, end: Math.min(n, last + 1) };
}
