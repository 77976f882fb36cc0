import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { GallerySummary } from "./types";
import { GalleryRow } from "./GalleryRow";
import { anchoredScroll, rowOffsets, visibleRange, withGrowth, type RowGrowth } from "./virtualList";

interface GalleryListProps {
  rows: GallerySummary[];
  // Changes whenever the filters change; the list then goes back to its top.
  resetKey: string;
  activeId: string | null;
  deletingIds: ReadonlySet<string>;
  onOpen(g: GallerySummary): void;
  onDelete(g: GallerySummary): void;
}

// A scrolling box that builds only the rows in view (plus the overscan). A row whose state line
// wraps reports how much taller it is, and the rows below it move down.
export function GalleryList({ rows, resetKey, activeId, deletingIds, onOpen, onDelete }: GalleryListProps) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollOffset, setScrollOffset] = useState(0);
  const [growth, setGrowth] = useState<RowGrowth>(() => new Map());
  const offsets = useMemo(() => rowOffsets(rows, growth), [rows, growth]);
  const { first, end } = visibleRange(offsets, scrollOffset);
  const onGrow = useCallback((id: string, px: number) => setGrowth((current) => withGrowth(current, id, px)), []);

  const firstReset = useRef(true);
  useLayoutEffect(() => {
    if (firstReset.current) {
      firstReset.current = false;
      return;
    }
    if (box.current) box.current.scrollTop = 0;
    setScrollOffset(0);
  }, [resetKey]);

  // Rows above the view that grow or shrink (measured as they are built) keep the view still.
  const laidOut = useRef({ rows, offsets });
  useLayoutEffect(() => {
    const before = laidOut.current;
    laidOut.current = { rows, offsets };
    const element = box.current;
    if (!element || before.rows !== rows || before.offsets === offsets) return;
    const scrollTop = anchoredScroll(before.offsets, offsets, element.scrollTop);
    if (scrollTop !== element.scrollTop) {
      element.scrollTop = scrollTop;
      setScrollOffset(element.scrollTop);
    }
  }, [rows, offsets]);

  const built = rows.slice(first, end);
  return (
    <div className="gallery-list" ref={box} onScroll={(event) => setScrollOffset(event.currentTarget.scrollTop)}>
      <div className="gallery-list-sizer" style={{ height: offsets[rows.length] }}>
        {built.map((g, i) => (
          <GalleryRow
            key={g.id}
            gallery={g}
            top={offsets[first + i]}
            height={offsets[first + i + 1] - offsets[first + i]}
            active={g.id === activeId}
            deleting={deletingIds.has(g.id)}
            onOpen={onOpen}
            onDelete={onDelete}
            onGrow={onGrow}
          />
        ))}
      </div>
    </div>
  );
}
