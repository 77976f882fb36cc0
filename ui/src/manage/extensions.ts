// "CR2, .xmp,, ..NEF, cr2" -> ["cr2", "xmp", "nef"]: trimmed, leading dots removed,
// lower-cased, empties and repeats dropped, first appearance kept.
export function parseExtensionList(text: string): string[] {
  const kept: string[] = [];
  for (const piece of text.split(",")) {
    const ext = piece.trim().replace(/^\.+/, "").toLowerCase();
    if (ext !== "" && !kept.includes(ext)) kept.push(ext);
  }
  return kept;
}
