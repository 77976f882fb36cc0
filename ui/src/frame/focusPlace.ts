// The controls that Tab reaches, and where the focus goes when the focused control goes away.
import { stopNearLostFocus } from "./focusOrder";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), iframe, [tabindex]:not([tabindex="-1"])';
export const MODAL = '[aria-modal="true"]';

// Buttons of every kind: Space and Enter press them, and arrow keys do nothing.
const PRESSED = ["button", "submit", "reset", "image"];

/**
 * Whether the next Space, Enter or arrow key would change the control's value: a text field, a
 * check box, a radio button, a slider or a selection list.
 */
export function changesOnKey(element: Element): boolean {
  if (element instanceof HTMLInputElement) return !PRESSED.includes(element.type);
  return element instanceof HTMLSelectElement || element instanceof HTMLTextAreaElement || element.matches("[contenteditable]");
}

/** Whether the dialog box is the one drawn above all others, the one that takes the keyboard. */
export function isTopmost(box: Element): boolean {
  const open = document.querySelectorAll(MODAL);
  return open[open.length - 1] === box;
}

/** The controls inside `scope` that Tab reaches, in document order. */
export function tabStops(scope: Element): HTMLElement[] {
  return [...scope.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element.tabIndex >= 0 && element.getClientRects().length > 0,
  );
}

/** Whether the element can still hold the focus: in the page, enabled and shown. */
export function canHoldFocus(element: HTMLElement): boolean {
  return element.isConnected && !element.matches(":disabled") && element.getClientRects().length > 0;
}

/**
 * A control and its place in the page. The place is a live range just before the control: when
 * the control (or a block around it) is removed, the range stays where it was.
 */
export interface FocusPlace {
  control: HTMLElement;
  place: Range;
}

export function placeOf(control: HTMLElement): FocusPlace {
  const place = document.createRange();
  if (control.parentNode) place.setStartBefore(control);
  return { control, place };
}

/** The dialog box that holds the place, else the page. */
function scopeOf(place: Range): Element {
  const node = place.startContainer;
  const element = node instanceof Element ? node : node.parentElement;
  return element?.closest(MODAL) ?? document.body;
}

/**
 * Focuses the control while it can hold the focus; otherwise the tab stop nearest to its place in
 * its dialog or page that no key would change (`stopNearLostFocus`), without scrolling, so the
 * next Tab goes on from there; the dialog box itself when it has no such stop.
 */
export function refocus({ control, place }: FocusPlace): void {
  if (canHoldFocus(control)) {
    control.focus();
    return;
  }
  if (!place.startContainer.isConnected) return;
  const scope = scopeOf(place);
  const stops = tabStops(scope);
  const before = stops.filter((stop) => place.comparePoint(stop, 0) < 0).length;
  const index = stopNearLostFocus(stops.map((stop) => !changesOnKey(stop)), before);
  if (index !== null) stops[index].focus({ preventScroll: true });
  else if (scope instanceof HTMLElement && scope.matches(MODAL)) scope.focus({ preventScroll: true });
}
