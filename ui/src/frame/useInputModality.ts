import { useEffect } from "react";
import { movesFocusByKey } from "./focusOrder";

/**
 * Keeps on the root element whether the user last worked with the keyboard or the pointer
 * (`data-input` "keyboard" or "pointer"), so the stylesheet shows the focus ring on every focus
 * that a key moved, also where a script moved it for the key (a dialog's Tab wrap, the menu's
 * arrow keys, the focus kept beside a lost control): the web views' own `:focus-visible` does not
 * tell those apart the same way.
 */
export function useInputModality() {
  useEffect(() => {
    const root = document.documentElement;
    const set = (input: "keyboard" | "pointer") => {
      if (root.dataset.input !== input) root.dataset.input = input;
    };
    const onKey = (event: KeyboardEvent) => {
      if (movesFocusByKey(event)) set("keyboard");
    };
    const onPointer = () => set("pointer");
    // Captured, so the mark is set before any handler of the same event moves the focus.
    document.addEventListener("keydown", onKey, true);
    document.addEventListener("mousedown", onPointer, true);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      document.removeEventListener("mousedown", onPointer, true);
      document.removeEventListener("pointerdown", onPointer, true);
      delete root.dataset.input;
    };
  }, []);
}
