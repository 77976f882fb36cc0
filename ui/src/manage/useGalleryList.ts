import { useCallback, useEffect, useMemo, useState, type MutableRefObject } from "react";
import { listGalleries } from "../bridge/commands";
import { useLatest } from "../frame/useLatest";
import { useLatestRequest } from "../frame/useLatestRequest";
import { filterGalleries } from "./galleryFilter";
import type { GallerySummary } from "./types";

export interface GalleryList {
  galleries: GallerySummary[] | null;
  filtered: GallerySummary[];
  loading: boolean;
  loadError: unknown | null;
  filterText: string;
  lockedOnly: boolean;
  setFilterText(text: string): void;
  setLockedOnly(on: boolean): void;
  refresh(): Promise<void>;
}

// The account's galleries. An answer is applied only for the newest load and while the key it
// was asked with is still the key; the loading flag belongs to the newest load. The list is
// loaded again whenever the settled key changes.
export function useGalleryList(
  apiKey: MutableRefObject<string>,
  settledKey: string,
  onLoaded: () => void,
): GalleryList {
  const [galleries, setGalleries] = useState<GallerySummary[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<unknown | null>(null);
  const [filterText, setFilterText] = useState("");
  const [lockedOnly, setLockedOnly] = useState(false);
  const request = useLatestRequest();
  const onLoadedRef = useLatest(onLoaded);

  const refresh = useCallback(async () => {
    const key = apiKey.current;
    if (key === "") return;
    const isLatest = request.begin();
    const current = () => isLatest() && apiKey.current === key;
    setLoading(true);
    setLoadError(null);
    try {
      const answer = await listGalleries(key);
      if (current()) {
        setGalleries(answer);
        onLoadedRef.current();
      }
    } catch (failure) {
      if (current()) setLoadError(failure);
    } finally {
      if (isLatest()) setLoading(false);
    }
  }, [apiKey, request, onLoadedRef]);

  useEffect(() => {
    if (settledKey !== "") void refresh();
  }, [settledKey, refresh]);

  const filtered = useMemo(
    () => filterGalleries(galleries ?? [], filterText, lockedOnly),
    [galleries, filterText, lockedOnly],
  );

  return { galleries, filtered, loading, loadError, filterText, lockedOnly, setFilterText, setLockedOnly, refresh };
}
