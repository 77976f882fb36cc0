import { useEffect, useRef, type ReactNode } from "react";

/**
 * Content that scrolls into view when it appears, such as the outcome line of an action at the
 * foot of a scrolling dialog box.
 */
export function Revealed({ children }: { children: ReactNode }) {
  const area = useRef<HTMLDivElement>(null);
  useEffect(() => {
    area.current?.scrollIntoView({ block: "nearest" });
  }, []);
  return <div ref={area}>{children}</div>;
}
