import { useCallback, useEffect, useState } from "react";
import { listImages } from "../bridge/commands";
import type { FolderImage } from "../bridge/replies";
import { useLatestRequest } from "../frame/useLatestRequest";

interface Listing {
  images: FolderImage[];
  error: unknown | null;
}

export interface SourceListing extends Listing {
  clearError(): void;
}

/**
 * The folder's images, listed again whenever the folder or the extension list changes. An answer
 * or failure that arrives after either has changed again is dropped; an applied answer clears the
 * error and an applied failure sets it.
 */
export function useSourceListing(folder: string | null, extensions: readonly string[]): SourceListing {
  const [listing, setListing] = useState<Listing>({ images: [], error: null });
  const request = useLatestRequest();
  const extensionsKey = extensions.join(",");
  useEffect(() => {
    if (folder === null) return;
    const isLatest = request.begin();
    const requested = extensionsKey === "" ? [] : extensionsKey.split(",");
    listImages(folder, requested).then(
      (images) => {
        if (isLatest()) setListing({ images, error: null });
      },
      (failure: unknown) => {
        if (isLatest()) setListing({ images: [], error: failure });
      },
    );
    return request.cancel;
  }, [folder, extensionsKey, request]);
  const clearError = useCallback(() => setListing((old) => ({ ...old, error: null })), []);
  return { ...listing, clearError };
}
