import { useEffect, useRef, useState, type RefObject } from "react";
import { tabDirection, trappedTabStop } from "./focusOrder";
import { isTopmost, MODAL, placeOf, refocus, tabStops, type FocusPlace } from "./focusPlace";

// The control that opened each dialog box. A dialog opened from another one that closes meanwhile
// (About gives way to Licences) hands focus on to the control that opened the first.
const openers = new WeakMap<Element, FocusPlace>();

function returnPlace(opener: FocusPlace | null): FocusPlace | null {
  let at = opener;
  while (at && !at.control.isConnected) {
    const box = at.control.closest(MODAL);
    if (!box) break;
    at = openers.get(box) ?? null;
  }
  return at;
}

function focusInto(box: HTMLElement) {
  (tabStops(box)[0] ?? box).focus();
}

/**
 * Modal focus for the dialog box behind the returned ref: focus moves in when it opens, Tab and
 * Shift+Tab wrap inside while it is the topmost dialog, and focus goes back to the control that
 * opened it when it closes (or beside it, when that control has gone meanwhile).
 */
export function useFocusTrap<T extends HTMLElement>(): RefObject<T> {
  const box = useRef<T>(null);
  // Read while rendering: the commit that opens the dialog may remove the control that opened it.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? placeOf(document.activeElement) : null));
  useEffect(() => {
    const dialog = box.current;
    if (!dialog) return undefined;
    if (opener) openers.set(dialog, opener);
    if (!dialog.contains(document.activeElement)) focusInto(dialog);
    const onKey = (event: KeyboardEvent) => {
      const direction = tabDirection(event);
      if (direction === null || !isTopmost(dialog)) return;
      const stops = tabStops(dialog);
      const current = stops.indexOf(document.activeElement as HTMLElement);
      const next = trappedTabStop(current, stops.length, direction === "backward");
      if (stops.length === 0) {
        event.preventDefault();
        dialog.focus();
      } else if (next !== null) {
        event.preventDefault();
        stops[next].focus();
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (event.target instanceof Node && !dialog.contains(event.target) && isTopmost(dialog)) focusInto(dialog);
    };
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("focusin", onFocusIn);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("focusin", onFocusIn);
      const back = returnPlace(opener);
      if (back) refocus(back);
    };
  }, [opener]);
  return box;
}
