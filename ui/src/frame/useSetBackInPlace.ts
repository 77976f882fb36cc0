import { useLayoutEffect, useRef } from "react";

/**
 * For a list (`<select>`) whose value a script sets back from the user's pick each time
 * `setBacks` changes. The element is kept, and when it holds the focus it gains the focus anew:
 * - the element reports no pick of the entry it last reported, or showed when it gained the
 *   focus, so a new pick of the entry it was set back from counts again;
 * - a pop-up open on the list closes: it picks, as it closes, the entry it opened on without
 *   reporting it, so a pick made in it after the set-back could not be told from leaving it.
 */
export function useSetBackInPlace(setBacks: number) {
  const ref = useRef<HTMLSelectElement>(null);
  useLayoutEffect(() => {
    const list = ref.current;
    if (list === null || list !== document.activeElement) return;
    list.blur();
    list.focus();
  }, [setBacks]);
  return ref;
}
