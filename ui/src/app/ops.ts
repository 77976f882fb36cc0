// What the root view hands the two tabs, and how the tabs reach each other.

export interface FrameModel {
  /** The API key as typed/stored, untrimmed. */
  apiKey: string;
  /**
   * The key with surrounding white space removed. Every command that takes the API key is
   * given this one (a key pasted with a trailing newline must work everywhere); an empty
   * trimmed key means no key is set.
   */
  trimmedKey: string;
  /** The chosen UI language code (e.g. "fr", "pt-BR"). */
  language: string;
  openSettings(): void;
}

export interface ManageOps {
  showPublishedGallery(galleryId: string, url: string, name: string, sourceFolder: string | null): void;
  refreshGalleries(): Promise<void>;
  saveGallerySourceFolder(galleryId: string, folder: string): void;
  resetSelectionView(): void;
}

export interface CreateOps {
  /** The gallery named by the interrupted-upload notice. */
  interruptedGalleryId: string | null;
  clearInterruptedNotice(): void;
}

export const NO_MANAGE_OPS: ManageOps = {
  showPublishedGallery: () => undefined,
  refreshGalleries: () => Promise.resolve(),
  saveGallerySourceFolder: () => undefined,
  resetSelectionView: () => undefined,
};

export const NO_CREATE_OPS: CreateOps = {
  interruptedGalleryId: null,
  clearInterruptedNotice: () => undefined,
};
