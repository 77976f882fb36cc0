import { useLayoutEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { formatError } from "./errors";
import type { TaskProgress } from "./taskProgress";

export function ProgressRow({ progress }: { progress: TaskProgress["progress"] }) {
  const { t } = useTranslation();
  return (
    <div className="progress">
      <progress value={progress.done} max={Math.max(progress.total, 1)} />
      <span>{t("common.progressCount", { done: progress.done, total: progress.total })}</span>
    </div>
  );
}

export function ErrorText({ failure }: { failure: unknown }) {
  const { t } = useTranslation();
  return <p className="error">{formatError(failure, t)}</p>;
}

/** The scrolling log box, kept scrolled to its last line. */
export function LogBox({ lines }: { lines: readonly string[] }) {
  const box = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (box.current) box.current.scrollTop = box.current.scrollHeight;
  }, [lines]);
  return (
    <div className="log" ref={box}>
      {lines.map((line, index) => (
        <div key={index}>{line}</div>
      ))}
    </div>
  );
}
