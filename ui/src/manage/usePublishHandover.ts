import { useEffect } from "react";
import type { PublishHandover } from "../frame/tabContract";
import { useLatest } from "../frame/useLatest";

export interface HandoverTarget {
  resetSelectionView(): void;
  refreshGalleries(): Promise<void>;
  showPublishedGallery(galleryId: string, url: string, name: string, sourceFolder: string | null): void;
  saveGallerySourceFolder(galleryId: string, folder: string): void;
}

/**
 * Follows the Create tab's publish: a start clears the selection view, a failure reloads the
 * list, a published gallery becomes the active one and an interrupted one keeps its source folder.
 */
export function usePublishHandover(handover: PublishHandover, target: HandoverTarget): void {
  const latest = useLatest({ handover, target });
  const { started, failure, publishedGalleryId, publishedUrl, interrupted } = handover;

  useEffect(() => {
    if (started !== null) latest.current.target.resetSelectionView();
  }, [started, latest]);

  useEffect(() => {
    if (failure !== null) void latest.current.target.refreshGalleries();
  }, [failure, latest]);

  useEffect(() => {
    if (publishedGalleryId === null || publishedUrl === null) return;
    const from = latest.current.handover.started;
    latest.current.target.showPublishedGallery(
      publishedGalleryId,
      publishedUrl,
      from?.name ?? "",
      from?.sourceFolder ?? null,
    );
  }, [publishedGalleryId, publishedUrl, latest]);

  useEffect(() => {
    const folder = latest.current.handover.started?.sourceFolder ?? null;
    if (interrupted !== null && folder !== null) latest.current.target.saveGallerySourceFolder(interrupted.galleryId, folder);
  }, [interrupted, latest]);
}
