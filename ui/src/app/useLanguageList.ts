import { useEffect, useLayoutEffect, useRef } from "react";
import { useLatest } from "../frame/useLatest";
import { unreportedPick } from "./languageChoice";

/**
 * The language list element, which an answer sets back in place (`setBacks` counts those times),
 * so that a pop-up open on it stays attached and its picks still reach the list.
 *
 * The element remembers the entry it last reported as picked, or showed when it last gained the
 * focus, and reports no pick of that entry. So, once set back while it holds the focus, it gains
 * the focus anew at once; but not while its pop-up is open (the window has lost the focus to the
 * pop-up then, and moving the focus would close it): a pick there of the remembered entry is found
 * when the focus comes back, and sent with `change`.
 */
export function useLanguageList(setBacks: number, shown: string, change: (code: string) => void) {
  const ref = useRef<HTMLSelectElement>(null);
  const latest = useLatest({ shown, change });
  // Set back while the window had lost the focus: check for an unreported pick when it returns.
  const setBackAway = useRef(false);

  useLayoutEffect(() => {
    const list = ref.current;
    if (list === null || list !== document.activeElement) return;
    if (document.hasFocus()) {
      list.blur();
      list.focus();
    } else {
      setBackAway.current = true;
    }
  }, [setBacks]);

  // The window losing and regaining the focus reaches the element as blur and focus alone, with no
  // focusout or focusin, so React's focus handlers miss them.
  useEffect(() => {
    const list = ref.current;
    if (list === null) return undefined;
    // The entry shown when the window last lost the focus while the list held it.
    let remembered: string | null = null;
    const onBlur = (event: FocusEvent) => {
      if (event.relatedTarget === null) remembered = list.value;
    };
    const onFocus = () => {
      if (!setBackAway.current) return;
      setBackAway.current = false;
      const pick = unreportedPick(list.value, latest.current.shown, remembered);
      if (pick !== null) latest.current.change(pick);
    };
    list.addEventListener("blur", onBlur);
    list.addEventListener("focus", onFocus);
    return () => {
      list.removeEventListener("blur", onBlur);
      list.removeEventListener("focus", onFocus);
    };
  }, [latest]);

  return ref;
}
