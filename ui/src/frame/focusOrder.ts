// Where the keyboard moves focus inside a modal dialog and inside a menu.

/**
 * The stop Tab (or Shift+Tab when `backwards`) moves to among `count` stops of a dialog, from the
 * stop at `current` (-1 when focus is on none of them): it wraps at both ends and brings focus
 * from outside back in. null leaves the move to the browser.
 */
export function trappedTabStop(current: number, count: number, backwards: boolean): number | null {
  if (count === 0) return null;
  if (current < 0) return backwards ? count - 1 : 0;
  if (backwards && current === 0) return count - 1;
  if (!backwards && current === count - 1) return 0;
  return null;
}

/** The menu item a key moves to from `current` among `count` items, or null for another key. */
export function menuItemAfterKey(key: string, current: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowDown":
      return current < 0 || current === count - 1 ? 0 : current + 1;
    case "ArrowUp":
      return current <= 0 ? count - 1 : current - 1;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}
