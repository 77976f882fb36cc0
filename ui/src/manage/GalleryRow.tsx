import { Fragment, useLayoutEffect, useRef, type KeyboardEvent, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { ActionButton } from "../frame/controls";
import { hasClientReference } from "./galleryFilter";
import { rowStateItems } from "./rowState";
import type { GallerySummary } from "./types";

interface GalleryRowProps {
  gallery: GallerySummary;
  top: number;
  height: number;
  active: boolean;
  deleting: boolean;
  onOpen(g: GallerySummary): void;
  onDelete(g: GallerySummary): void;
  /** How many px taller than one line the row's state line is, whenever that changes. */
  onGrow(id: string, px: number): void;
}

function growthOf(line: HTMLElement): number {
  const oneLine = parseFloat(getComputedStyle(line).lineHeight);
  if (!Number.isFinite(oneLine)) return 0;
  return Math.max(0, Math.round(line.getBoundingClientRect().height - oneLine));
}

/** Reports the state line's growth at once and whenever it wraps differently. */
function useLineGrowth(id: string, onGrow: (id: string, px: number) => void) {
  const line = useRef<HTMLSpanElement>(null);
  useLayoutEffect(() => {
    const element = line.current;
    if (!element) return undefined;
    const report = () => onGrow(id, growthOf(element));
    report();
    const observer = new ResizeObserver(report);
    observer.observe(element);
    return () => observer.disconnect();
  }, [id, onGrow]);
  return line;
}

export function GalleryRow({ gallery: g, top, height, active, deleting, onOpen, onDelete, onGrow }: GalleryRowProps) {
  const { t } = useTranslation();
  const stateLine = useLineGrowth(g.id, onGrow);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      onOpen(g);
    }
  };
  const onDeleteClick = (event: MouseEvent<HTMLButtonElement>) => {
    event.stopPropagation();
    onDelete(g);
  };
  return (
    <div
      className={active ? "row gallery-row active" : "row gallery-row"}
      style={{ top, height }}
      role="button"
      tabIndex={0}
      aria-label={`${t("galleries.view")}: ${g.name}`}
      onClick={() => onOpen(g)}
      onKeyDown={onKeyDown}
    >
      <div className="gallery-info">
        <strong>{g.name}</strong>
        {hasClientReference(g) && (
          <span className="hint">{t("galleries.clientReferenceLabel", { reference: g.clientReference })}</span>
        )}
        <span className="hint gallery-state" ref={stateLine}>
          {rowStateItems(g, active, t).map((item, i) => (
            <Fragment key={item.key}>
              {i > 0 && " "}
              <span className="gallery-state-item">
                {i > 0 && "· "}
                {item.className ? <span className={item.className}>{item.text}</span> : item.text}
              </span>
            </Fragment>
          ))}
        </span>
      </div>
      <ActionButton busy={deleting} onClick={onDeleteClick}>
        {deleting ? t("galleries.deleting") : t("galleries.delete")}
      </ActionButton>
    </div>
  );
}
