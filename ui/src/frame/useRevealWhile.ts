import { useEffect, useRef, type RefObject } from "react";

/**
 * Keeps the element in view while `active` and it grows, e.g. a run's card as its progress bar
 * and log appear: each change of its size scrolls it into view (no move when already in view).
 */
export function useRevealWhile<T extends HTMLElement>(active: boolean): RefObject<T> {
  const area = useRef<T>(null);
  useEffect(() => {
    const element = area.current;
    if (!active || !element) return undefined;
    const observer = new ResizeObserver(() => element.scrollIntoView({ block: "nearest" }));
    observer.observe(element);
    return () => observer.disconnect();
  }, [active]);
  return area;
}
