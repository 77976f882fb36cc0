import { useEffect, type ReactNode } from "react";
import { isTopmost } from "./focusPlace";
import { useFocusTrap } from "./useFocusTrap";
import { useOverlayDismiss } from "./useOverlayDismiss";

interface ModalProps {
  /** Added to the box's class `modal`, e.g. "settings-modal". */
  extraClass?: string;
  onClose(): void;
  /** Whether Escape closes the dialog. */
  closeOnEscape: boolean;
  /** Accessible name of the "×" button; without it the dialog has none. */
  closeLabel?: string;
  children: ReactNode;
}

/**
 * The overlay and box shared by all dialogs. A click on the overlay closes; inside the box, or
 * dragged across its edge, it does not. The box holds the keyboard focus while open; of stacked
 * dialogs only the topmost takes Escape, Tab and the overlay's click (its overlay covers the
 * others).
 */
export function Modal({ extraClass, onClose, closeOnEscape, closeLabel, children }: ModalProps) {
  const box = useFocusTrap<HTMLDivElement>();
  const overlay = useOverlayDismiss(onClose);
  useEffect(() => {
    if (!closeOnEscape) return undefined;
    const onKey = (event: KeyboardEvent) => {
      // A dialog that another one covers leaves Escape to that one, even when it ignores it.
      if (event.key === "Escape" && box.current && isTopmost(box.current)) onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [closeOnEscape, onClose, box]);
  return (
    <div className="modal-overlay" {...overlay}>
      <div
        className={extraClass ? `modal ${extraClass}` : "modal"}
        role="dialog"
        aria-modal="true"
        ref={box}
        tabIndex={-1}
      >
        {closeLabel !== undefined && (
          <button type="button" className="modal-close" aria-label={closeLabel} onClick={onClose}>
            ×
          </button>
        )}
        {children}
      </div>
    </div>
  );
}
