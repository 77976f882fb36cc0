import { useCallback, useEffect, useState } from "react";
import { invokeCommand } from "../bridge/native";

export interface FolderImage {
  path: string;
  fileName: string;
}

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
  const extensionsKey = extensions.join(",");
  useEffect(() => {
    if (folder === null) return;
    let current = true;
    const requested = extensionsKey === "" ? [] : extensionsKey.split(",");
    invokeCommand<FolderImage[]>("list_images", { folder, extensions: requested }).then(
      (images) => {
        if (current) setListing({ images, error: null });
      },
      (failure: unknown) => {
        if (current) setListing({ images: [], error: failure });
      },
    );
    return () => {
      current = false;
    };
  }, [folder, extensionsKey]);
  const clearError = useCallback(() => setListing((old) => ({ ...old, error: null })), []);
  return { ...listing, clearError };
}
