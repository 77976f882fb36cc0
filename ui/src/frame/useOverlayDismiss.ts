import { useRef, type MouseEvent } from "react";

/**
 * Mouse handlers for a dialog's overlay: a click closes the dialog only when both the press and
 * the release are on the overlay itself, so a text selection dragged out of the box, or into it,
 * closes nothing.
 */
export function useOverlayDismiss(onClose: () => void) {
  const pressed = useRef(false);
  const released = useRef(false);
  const onOverlay = (event: MouseEvent) => event.target === event.currentTarget;
  return {
    onMouseDown: (event: MouseEvent) => {
      pressed.current = onOverlay(event);
    },
    onMouseUp: (event: MouseEvent) => {
      released.current = onOverlay(event);
    },
    onClick: (event: MouseEvent) => {
      const close = pressed.current && released.current && onOverlay(event);
      pressed.current = false;
      released.current = false;
      if (close) onClose();
    },
  };
}
