import { useCallback, useRef, useState, type MutableRefObject } from "react";
import { invokeCommand } from "../bridge/native";
import { SERVER_URL } from "../frame/constants";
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
  command: "fetch_selections" | "fetch_annotated_photos",
  apiKey: MutableRefObject<string>,
  currentGallery: MutableRefObject<string | null>,
): GalleryPhotos {
  const [photos, setPhotos] = useState<SelectedPhoto[] | null>(null);
  const [error, setError] = useState<unknown | null>(null);
  const latest = useRef(0);

  const load = useCallback(
    (galleryId: string | null) => {
      if (!galleryId) return;
      const token = ++latest.current;
      const current = () => token === latest.current && currentGallery.current === galleryId;
      setError(null);
      invokeCommand<SelectedPhoto[]>(command, { serverUrl: SERVER_URL, galleryId, apiKey: apiKey.current }).then(
        (answer) => {
          if (current()) setPhotos(answer);
        },
        (failure: unknown) => {
          if (current()) setError(failure);
        },
      );
    },
    [command, apiKey, currentGallery],
  );

  const clear = useCallback(() => {
    setPhotos(null);
    setError(null);
  }, []);

  return { photos, error, load, clear };
}
