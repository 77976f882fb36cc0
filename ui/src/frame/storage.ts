// Local storage of the web view. A full, disabled or missing storage behaves as empty.
export const STORAGE_KEYS = {
  lang: "quillmere:lang",
  lastSourceDir: "quillmere:last-source-dir",
  lastLogoDir: "quillmere:last-logo-dir",
  publishSettings: "quillmere:publish-settings",
  gallerySourceFolders: "quillmere:gallery-source-folders",
  lastSelectionOutputDir: "quillmere:last-selection-output-dir",
  selectionAdditionalExtensions: "quillmere:selection-additional-extensions",
  lastAccountLogoDir: "quillmere:last-account-logo-dir",
} as const;

/** The key that older versions kept the API key under; moved to the credential store. */
export const LEGACY_API_KEY = "quillmere:api-key";

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

export function readStored(key: string): string | undefined {
  try {
    return storage()?.getItem(key) ?? undefined;
  } catch {
    return undefined;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // storage full or disabled: the value is simply not kept
  }
}

export function removeStored(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // as writeStored
  }
}
