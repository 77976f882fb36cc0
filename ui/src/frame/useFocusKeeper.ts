import { useEffect } from "react";
import { canHoldFocus, MODAL, placeOf, refocus, type FocusPlace } from "./focusPlace";

interface Focused {
  at: FocusPlace;
  /** The dialog box it sits in: a closing dialog gives the focus back to its opener itself. */
  dialog: Element | null;
}

/**
 * Keeps the keyboard's place when the focused control is disabled or removed (a button that runs
 * a job, a row that goes away): the focus moves beside its place instead of falling back to the
 * page, so the next Tab goes on from there.
 */
export function useFocusKeeper() {
  useEffect(() => {
    let last: Focused | null = null;
    const onFocusIn = (event: FocusEvent) => {
      if (event.target instanceof HTMLElement) last = { at: placeOf(event.target), dialog: event.target.closest(MODAL) };
    };
    // Focus on its way to another control is not lost, even when its old control goes meanwhile.
    // Captured, so it is known before any handler of the focus change removes that control.
    const onFocusOut = (event: FocusEvent) => {
      if (event.relatedTarget !== null) last = null;
    };
    const onChange = () => {
      if (!last || canHoldFocus(last.at.control) || (last.dialog && !last.dialog.isConnected)) return;
      const active = document.activeElement;
      if (active && active !== document.body && active !== last.at.control) return;
      refocus(last.at);
    };
    const observer = new MutationObserver(onChange);
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["disabled"] });
    document.addEventListener("focusin", onFocusIn);
    document.addEventListener("focusout", onFocusOut, true);
    return () => {
      observer.disconnect();
      document.removeEventListener("focusin", onFocusIn);
      document.removeEventListener("focusout", onFocusOut, true);
    };
  }, []);
}
