import type { SelectedPhoto } from "./types";

// Whether some selected photo carries a comment text, a voice note or a drawing.
export function hasAnyAnnotation(selections: readonly SelectedPhoto[] | null): boolean {
  if (!selections) return false;
  return selections.some(({ annotation: a }) => {
    if (!a) return false;
    return (typeof a.text === "string" && a.text !== "") || a.hasAudio === true || a.hasDrawing === true;
  });
}
