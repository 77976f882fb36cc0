export const WATERMARK_TEXT_LIMIT = 200;

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/** The first `limit` UTF-16 code units, dropping a pair that the cut would split. */
export function cutText(text: string, limit = WATERMARK_TEXT_LIMIT): string {
  if (text.length <= limit) return text;
  const splitsPair =
    limit > 0 && isHighSurrogate(text.charCodeAt(limit - 1)) && isLowSurrogate(text.charCodeAt(limit));
  return text.slice(0, splitsPair ? limit - 1 : limit);
}
