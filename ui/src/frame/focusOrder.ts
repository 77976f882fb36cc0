// Where the keyboard moves focus inside a modal dialog and inside a menu.

/** The parts of a key press that tell Tab from other keys. */
export type KeyPress = Pick<KeyboardEvent, "key" | "code" | "shiftKey" | "altKey" | "ctrlKey" | "metaKey">;

/**
 * Which way a key press moves through the tab stops, or null when it is not a plain Tab. Shift+Tab
 * may come without a key name (X11 sends ISO_Left_Tab, which WebKitGTK reports as "Unidentified"),
 * so the physical key counts when the name is missing.
 */
export function tabDirection(press: KeyPress): "forward" | "backward" | null {
  if (press.altKey || press.ctrlKey || press.metaKey) return null;
  const tab = press.key === "Tab" || (press.key === "Unidentified" && press.code === "Tab");
  if (!tab) return null;
  return press.shiftKey ? "backward" : "forward";
}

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

/**
 * The stop that takes the focus when the focused control goes away (removed or disabled), among
 * the stops of its dialog or page, of which `before` precede its place. `settles[i]` tells whether
 * stop i is safe to land on: not a field, list or check box that the next Space, Enter or arrow
 * key would change. The nearest stop before the place, so that the next Tab goes on from where it
 * was; when that one is not safe, the nearest safe stop after the place (the one that took its
 * place), else the nearest safe one before it; null when no stop is safe.
 */
export function stopNearLostFocus(settles: readonly boolean[], before: number): number | null {
  const last = Math.min(before, settles.length) - 1;
  if (last >= 0 && settles[last]) return last;
  const after = settles.indexOf(true, last + 1);
  if (after >= 0) return after;
  const earlier = settles.lastIndexOf(true, last);
  return last >= 0 && earlier >= 0 ? earlier : null;
}

/**
 * Whether a key press is the keyboard at work, so that the focus it moves shows the focus ring: a
 * modifier on its own, or a shortcut with Ctrl, Alt or Meta, is not.
 */
export function movesFocusByKey(press: KeyPress): boolean {
  if (press.altKey || press.ctrlKey || press.metaKey) return false;
  return !["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock"].includes(press.key);
}
