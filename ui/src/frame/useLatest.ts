import { useLayoutEffect, useRef, type MutableRefObject } from "react";

/** A ref that holds the last rendered value, for callbacks that outlive the render they were made in. */
export function useLatest<T>(value: T): MutableRefObject<T> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  });
  return ref;
}
