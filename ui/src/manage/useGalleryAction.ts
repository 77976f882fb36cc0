import { useRef, useState } from "react";
import type { GallerySummary } from "./types";

// A delete or unlock: the ids whose call runs, the last failure, the open confirmation.
export interface GalleryAction {
  runningIds: ReadonlySet<string>;
  error: unknown | null;
  awaiting: GallerySummary | null;
  ask(g: GallerySummary): void;
  dismiss(): void;
  confirm(): void;
}

// Runs one delete or unlock call per gallery at a time; a reply is never dropped.
export function useGalleryAction(call: (g: GallerySummary) => Promise<void>): GalleryAction {
  const [runningIds, setRunningIds] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<unknown | null>(null);
  const [awaiting, setAwaiting] = useState<GallerySummary | null>(null);
  const awaitingRef = useRef<GallerySummary | null>(null);
  const running = useRef(new Set<string>());

  const show = (g: GallerySummary | null) => {
    awaitingRef.current = g;
    setAwaiting(g);
  };
  const confirm = () => {
    const g = awaitingRef.current;
    show(null);
    if (!g || running.current.has(g.id)) return;
    running.current.add(g.id);
    setRunningIds(new Set(running.current));
    setError(null);
    call(g)
      .catch((failure: unknown) => setError(failure))
      .finally(() => {
        running.current.delete(g.id);
        setRunningIds(new Set(running.current));
      });
  };
  return { runningIds, error, awaiting, ask: show, dismiss: () => show(null), confirm };
}
