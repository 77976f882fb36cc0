import { useLayoutEffect, useRef } from "react";

/**
 * For a list (`<select>`) whose value a script sets back from the user's pick, each time
 * `setBacks` changes: the list keeps its element, and when it holds the focus it gains the focus
 * anew. A list element remembers the entry it last reported as picked, or showed when it gained
 * the focus, and reports no new pick of that entry; and a pop-up open on it picks again, as it
 * closes, the entry shown when it opened. Gaining the focus anew makes the entry shown the one
 * remembered, and closes the pop-up, so every pick the user makes afterwards is reported.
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
