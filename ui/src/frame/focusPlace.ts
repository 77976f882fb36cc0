// The controls that Tab reaches, and where the focus goes when the focused control goes away.
import { stopNearLostFocus } from "./focusOrder";

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), iframe, [tabindex]:not([tabindex="-1"])';
export const MODAL = '[aria-modal="true"]';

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
 * its dialog or page (`stopNearLostFocus`), without scrolling, so the next Tab goes on from there.
 */
export function refocus({ control, place }: FocusPlace): void {
  if (canHoldFocus(control)) {
    control.focus();
    return;
  }
  if (!place.startContainer.isConnected) return;
  const stops = tabStops(scopeOf(place));
  const before = stops.filter((stop) => place.comparePoint(stop, 0) < 0).length;
  const index = stopNearLostFocus(before, stops.length);
  if (index !== null) stops[index].focus({ preventScroll: true });
}
