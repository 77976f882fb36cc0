import { useLayoutEffect, useRef, type FocusEvent } from "react";

/**
 * For a control that is made anew whenever `generation` changes (a new React key): the new
 * control takes over the focus when the one it replaced held it.
 */
export function useFocusCarriedOver<E extends HTMLElement>(generation: number) {
  const ref = useRef<E>(null);
  // Whether the control held the focus when it last moved; focus leaving the window keeps it.
  const held = useRef(false);
  useLayoutEffect(() => {
    const active = document.activeElement;
    if (held.current && (active === null || active === document.body)) ref.current?.focus();
  }, [generation]);
  const onFocus = () => {
    held.current = true;
  };
  const onBlur = (event: FocusEvent<E>) => {
    if (event.relatedTarget !== null) held.current = false;
  };
  return { ref, onFocus, onBlur };
}
