import type { GallerySummary } from "./types";
import { hasClientReference } from "./galleryFilter";

export const GALLERY_ROW_HEIGHT = 56;
export const GALLERY_ROW_HEIGHT_WITH_REFERENCE = 72;
export const GALLERY_LIST_VIEWPORT = 360;
export const GALLERY_LIST_OVERSCAN = 200;

export function rowHeight(g: GallerySummary): number {
  return hasClientReference(g) ? GALLERY_ROW_HEIGHT_WITH_REFERENCE : GALLERY_ROW_HEIGHT;
}

// n + 1 offsets for n rows: the top of each row, then the total height.
export function rowOffsets(rows: readonly GallerySummary[]): number[] {
  const offsets = new Array<number>(rows.length + 1);
  offsets[0] = 0;
  rows.forEach((row, i) => {
    offsets[i + 1] = offsets[i] + rowHeight(row);
  });
  return offsets;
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
