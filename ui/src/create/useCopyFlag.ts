import { useCallback, useEffect, useState } from "react";

export const COPIED_FLAG_MS = 1500;

/**
 * Writes a text to the clipboard and raises a flag that falls again 1,500 ms after it rose; a
 * second copy while it is up starts no new timer. A refused write leaves the flag down.
 */
export function useCopyFlag(): { copied: boolean; copy(text: string): void; reset(): void } {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = window.setTimeout(() => setCopied(false), COPIED_FLAG_MS);
    return () => window.clearTimeout(timer);
  }, [copied]);
  const copy = useCallback((text: string) => {
    const clipboard = navigator.clipboard as Clipboard | undefined;
    if (clipboard === undefined) return;
    clipboard.writeText(text).then(
      () => setCopied(true),
      () => undefined,
    );
  }, []);
  const reset = useCallback(() => setCopied(false), []);
  return { copied, copy, reset };
}
