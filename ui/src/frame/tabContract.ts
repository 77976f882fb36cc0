// What the root view hands the two tabs, and what the Create tab hands the Manage tab.

export interface FrameModel {
  /** The API key as typed/stored, untrimmed. */
  apiKey: string;
  /**
   * The key with surrounding white space removed. Every command that takes the API key is
   * given this one (a key pasted with a trailing newline must work everywhere); an empty
   * trimmed key means no key is set.
   */
  trimmedKey: string;
  /** The trimmed key once it has stopped changing: the gallery list is loaded for it. */
  settledKey: string;
  /** The chosen UI language code (e.g. "fr", "pt-BR"). */
  language: string;
  openSettings(): void;
}

/** What a publish was started with: the hand-over records these, not the fields' later values. */
export interface PublishedFrom {
  name: string;
  sourceFolder: string | null;
}

export interface InterruptedPublish {
  galleryId: string;
  name: string;
  uploaded: number;
  total: number;
  url: string;
}

/** The Create tab's publish as the Manage tab follows it. */
export interface PublishHandover {
  /** The latest publish's start, a new record at every start (null before the first). */
  started: PublishedFrom | null;
  failure: unknown | null;
  publishedGalleryId: string | null;
  publishedUrl: string | null;
  interrupted: InterruptedPublish | null;
  clearInterruptedNotice(): void;
}
