import { useEffect, useRef, type RefObject } from "react";

/** Whether the element's end shows in the window: the user is looking at where it grows. */
function endInView(element: Element): boolean {
  const { bottom } = element.getBoundingClientRect();
  return bottom >= 0 && bottom <= window.innerHeight + 1;
}

/**
 * Brings the element into view when `active` turns on, e.g. a run's card, and keeps it in view as
 * it grows (its progress bar, log and result appear) while the user has not scrolled away from
 * it; scrolling back to its end makes it follow again.
 */
export function useRevealWhile<T extends HTMLElement>(active: boolean): RefObject<T> {
  const area = useRef<T>(null);
  useEffect(() => {
    const element = area.current;
    if (!active || !element) return undefined;
    let following = true;
    // Where the last reveal left the page: scroll events from there are the reveal's own.
    let revealedAt: number | null = null;
    const reveal = () => {
      element.scrollIntoView({ block: "nearest" });
      revealedAt = window.scrollY;
    };
    const onScroll = () => {
      if (window.scrollY !== revealedAt) following = endInView(element);
    };
    const observer = new ResizeObserver(() => {
      if (following) reveal();
    });
    reveal();
    observer.observe(element);
    window.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer.disconnect();
      window.removeEventListener("scroll", onScroll);
    };
  }, [active]);
  return area;
}
