import type { GallerySummary } from "./types";

// The galleries that pass the text filter (name or client reference, any letter case) and the
// locked-only flag, in list order.
export function filterGalleries(
  galleries: readonly GallerySummary[],
  filterText: string,
  lockedOnly: boolean,
): GallerySummary[] {
  const q = filterText.trim().toLowerCase();
  return galleries.filter((g) => {
    if (lockedOnly && g.lockedAt == null) return false;
    if (q === "") return true;
    return g.name.toLowerCase().includes(q) || (g.clientReference ?? "").toLowerCase().includes(q);
  });
}

export function hasClientReference(g: GallerySummary): boolean {
  return typeof g.clientReference === "string" && g.clientReference !== "";
}

export function galleryLink(publicBaseUrl: string, g: GallerySummary): string {
  return `${publicBaseUrl}/g/${g.accessToken}`;
}
