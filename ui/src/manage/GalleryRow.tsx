import type { KeyboardEvent, MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { ActionButton } from "../frame/controls";
import { hasClientReference } from "./galleryFilter";
import type { GallerySummary } from "./types";

interface GalleryRowProps {
  gallery: GallerySummary;
  top: number;
  height: number;
  active: boolean;
  deleting: boolean;
  onOpen(g: GallerySummary): void;
  onDelete(g: GallerySummary): void;
}

export function GalleryRow({ gallery: g, top, height, active, deleting, onOpen, onDelete }: GalleryRowProps) {
  const { t } = useTranslation();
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
        <span className="hint">
          {t("galleries.counts", { selected: g.selectedCount, total: g.photoCount })}
          {g.targetSelectionCount != null && ` · ${t("galleries.targetLabel", { target: g.targetSelectionCount })}`}
          {g.annotatedCount > 0 && ` · ${t("galleries.annotationsCount", { count: g.annotatedCount })}`}
          {g.lockedAt != null && (
            <>
              {" · "}
              <span className="gallery-locked-hint">{t("galleries.locked")}</span>
            </>
          )}
          {active && (
            <>
              {" · "}
              <span className="gallery-active-hint">{t("galleries.active")}</span>
            </>
          )}
        </span>
      </div>
      <ActionButton busy={deleting} onClick={onDeleteClick}>
        {deleting ? t("galleries.deleting") : t("galleries.delete")}
      </ActionButton>
    </div>
  );
}
