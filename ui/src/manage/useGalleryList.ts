import { useCallback, useMemo, useRef, useState, type MutableRefObject } from "react";
import { invokeCommand } from "../bridge/native";
import { SERVER_URL } from "../frame/constants";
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
// was asked with is still the key; the loading flag belongs to the newest load.
export function useGalleryList(apiKey: MutableRefObject<string>, onLoaded: () => void): GalleryList {
  const [galleries, setGalleries] = useState<GallerySummary[] | null>(null);
  const [loading, setLoading] = useState(false);
  const [loadError, setLoadError] = useState<unknown | null>(null);
  const [filterText, setFilterText] = useState("");
  const [lockedOnly, setLockedOnly] = useState(false);
  const latest = useRef(0);
  const onLoadedRef = useRef(onLoaded);
  onLoadedRef.current = onLoaded;

  const refresh = useCallback(async () => {
    const key = apiKey.current;
    if (key === "") return;
    const token = ++latest.current;
    const current = () => token === latest.current && apiKey.current === key;
    setLoading(true);
    setLoadError(null);
    try {
      const answer = await invokeCommand<GallerySummary[]>("list_galleries", { serverUrl: SERVER_URL, apiKey: key });
      if (current()) {
        setGalleries(answer);
        onLoadedRef.current();
      }
    } catch (failure) {
      if (current()) setLoadError(failure);
    } finally {
      if (token === latest.current) setLoading(false);
    }
  }, [apiKey]);

  const filtered = useMemo(
    () => filterGalleries(galleries ?? [], filterText, lockedOnly),
    [galleries, filterText, lockedOnly],
  );

  return { galleries, filtered, loading, loadError, filterText, lockedOnly, setFilterText, setLockedOnly, refresh };
}
