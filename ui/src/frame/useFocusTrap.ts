import { useEffect, useRef, useState, type RefObject } from "react";
import { trappedTabStop } from "./focusOrder";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), iframe, [tabindex]:not([tabindex="-1"])';
const MODAL = '[aria-modal="true"]';

/** The controls of the box that Tab reaches, in document order. */
function tabStops(box: Element): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0,
  );
}

function isTopmost(box: Element): boolean {
  const open = document.querySelectorAll(MODAL);
  return open[open.length - 1] === box;
}

// The control that opened each dialog box. A dialog opened from another one that closes meanwhile
// (About gives way to Licences) hands focus on to the control that opened the first.
const openers = new WeakMap<Element, HTMLElement>();

function returnTarget(opener: HTMLElement | null): HTMLElement | null {
  let target = opener;
  while (target && !target.isConnected) {
    const box = target.closest(MODAL);
    target = (box && openers.get(box)) ?? null;
  }
  return target;
}

function focusInto(box: HTMLElement) {
  (tabStops(box)[0] ?? box).focus();
}

/**
 * Modal focus for the dialog box behind the returned ref: focus moves in when it opens, Tab and
 * Shift+Tab wrap inside while it is the topmost dialog, and focus goes back to the control that
 * opened it when it closes.
 */
export function useFocusTrap<T extends HTMLElement>(): RefObject<T> {
  const box = useRef<T>(null);
  // Read while rendering: the commit that opens the dialog may remove the control that opened it.
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement ? document.activeElement : null));
  useEffect(() => {
    const dialog = box.current;
    if (!dialog) return undefined;
    if (opener) openers.set(dialog, opener);
    if (!dialog.contains(document.activeElement)) focusInto(dialog);
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey || !isTopmost(dialog)) return;
      const stops = tabStops(dialog);
      const next = trappedTabStop(stops.indexOf(document.activeElement as HTMLElement), stops.length, event.shiftKey);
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
      returnTarget(opener)?.focus();
    };
  }, [opener]);
  return box;
}
