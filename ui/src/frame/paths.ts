/** The folder part of a path, for remembering where a file was picked. */
export function parentFolder(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (cut > 0) return path.slice(0, cut);
  if (cut === 0 && path.length > 1) return path.slice(0, 1);
  return path;
}
