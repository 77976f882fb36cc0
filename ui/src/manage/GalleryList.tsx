import { useLayoutEffect, useMemo, useRef, useState } from "react";
import type { GallerySummary } from "./types";
import { GalleryRow } from "./GalleryRow";
import { rowHeight, rowOffsets, visibleRange } from "./virtualList";

interface GalleryListProps {
  rows: GallerySummary[];
  // Changes whenever the filters change; the list then goes back to its top.
  resetKey: string;
  activeId: string | null;
  deletingIds: ReadonlySet<string>;
  onOpen(g: GallerySummary): void;
  onDelete(g: GallerySummary): void;
}

// A scrolling box that builds only the rows in view (plus the overscan).
export function GalleryList({ rows, resetKey, activeId, deletingIds, onOpen, onDelete }: GalleryListProps) {
  const box = useRef<HTMLDivElement>(null);
  const [scrollOffset, setScrollOffset] = useState(0);
  const offsets = useMemo(() => rowOffsets(rows), [rows]);
  const { first, end } = visibleRange(offsets, scrollOffset);

  const firstReset = useRef(true);
  useLayoutEffect(() => {
    if (firstReset.current) {
      firstReset.current = false;
      return;
    }
    if (box.current) box.current.scrollTop = 0;
    setScrollOffset(0);
  }, [resetKey]);

  const built = rows.slice(first, end);
  return (
    <div className="gallery-list" ref={box} onScroll={(event) => setScrollOffset(event.currentTarget.scrollTop)}>
      <div className="gallery-list-sizer" style={{ height: offsets[rows.length] }}>
        {built.map((g, i) => (
          <GalleryRow
            key={g.id}
            gallery={g}
            top={offsets[first + i]}
            height={rowHeight(g)}
            active={g.id === activeId}
            deleting={deletingIds.has(g.id)}
            onOpen={onOpen}
            onDelete={onDelete}
          />
        ))}
      </div>
    </div>
  );
}
