import type { GallerySummary } from "./types";

/** One item of a gallery row's state line; items after the first are shown after " · ". */
export interface StateItem {
  key: string;
  text: string;
  className?: string;
}

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The state line of a gallery row: the counts, then the target, comments, lock and active mark. */
export function rowStateItems(g: GallerySummary, active: boolean, t: Translate): StateItem[] {
  const items: StateItem[] = [{ key: "counts", text: t("galleries.counts", { selected: g.selectedCount, total: g.photoCount }) }];
  if (g.targetSelectionCount != null) {
    items.push({ key: "target", text: t("galleries.targetLabel", { target: g.targetSelectionCount }) });
  }
  if (g.annotatedCount > 0) items.push({ key: "comments", text: t("galleries.annotationsCount", { count: g.annotatedCount }) });
  if (g.lockedAt != null) items.push({ key: "locked", text: t("galleries.locked"), className: "gallery-locked-hint" });
  if (active) items.push({ key: "active", text: t("galleries.active"), className: "gallery-active-hint" });
  return items;
}
