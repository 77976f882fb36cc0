import { readStored, writeStored, STORAGE_KEYS } from "../frame/storage";

// Gallery id -> the local folder holding its originals, as the folder picker returned it.
export type SourceFolderMap = Record<string, string>;

// Unreadable or non-object JSON reads as an empty map; entries that are not texts are ignored.
export function parseSourceFolderMap(text: string | undefined): SourceFolderMap {
  if (text === undefined) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const map: SourceFolderMap = {};
  for (const [id, folder] of Object.entries(value)) {
    if (typeof folder === "string") setEntry(map, id, folder);
  }
  return map;
}

// An own entry even for the id "__proto__".
function setEntry(map: SourceFolderMap, id: string, folder: string): void {
  Object.defineProperty(map, id, { value: folder, enumerable: true, writable: true, configurable: true });
}

// Own entries only: an id such as "constructor" never reads an inherited member.
export function sourceFolderFor(map: SourceFolderMap, galleryId: string): string | null {
  return Object.prototype.hasOwnProperty.call(map, galleryId) ? map[galleryId] : null;
}

export function loadGallerySourceFolders(): SourceFolderMap {
  return parseSourceFolderMap(readStored(STORAGE_KEYS.gallerySourceFolders));
}

export function saveGallerySourceFolder(galleryId: string, folder: string): void {
  const map = loadGallerySourceFolders();
  setEntry(map, galleryId, folder);
  writeStored(STORAGE_KEYS.gallerySourceFolders, JSON.stringify(map));
}
