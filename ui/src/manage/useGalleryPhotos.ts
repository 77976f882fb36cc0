import { useCallback, useState, type MutableRefObject } from "react";
import { fetchGalleryPhotos, type PhotoListCommand } from "../bridge/commands";
import { useLatestRequest } from "../frame/useLatestRequest";
import type { SelectedPhoto } from "./types";

export interface GalleryPhotos {
  photos: SelectedPhoto[] | null;
  error: unknown | null;
  load(galleryId: string | null): void;
  clear(): void;
}

// One list of a gallery's photos (selections or annotated photos). An answer is applied only when
// it belongs to the newest request of this list and its gallery is still the current one.
export function useGalleryPhotos(
  command: PhotoListCommand,
  apiKey: MutableRefObject<string>,
  currentGallery: MutableRefObject<string | null>,
): GalleryPhotos {
  const [photos, setPhotos] = useState<SelectedPhoto[] | null>(null);
  const [error, setError] = useState<unknown | null>(null);
  const request = useLatestRequest();

  const load = useCallback(
    (galleryId: string | null) => {
      if (!galleryId) return;
      const isLatest = request.begin();
      const current = () => isLatest() && currentGallery.current === galleryId;
      setError(null);
      fetchGalleryPhotos(command, apiKey.current, galleryId).then(
        (answer) => {
          if (current()) setPhotos(answer);
        },
        (failure: unknown) => {
          if (current()) setError(failure);
        },
      );
    },
    [command, apiKey, currentGallery, request],
  );

  const clear = useCallback(() => {
    setPhotos(null);
    setError(null);
  }, []);

  return { photos, error, load, clear };
}
