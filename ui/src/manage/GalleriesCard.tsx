import { useTranslation } from "react-i18next";
import { ErrorText } from "../frame/TaskViews";
import { ActionButton, Checkbox, TextInput } from "../frame/controls";
import { GalleryList } from "./GalleryList";
import type { ManageModel } from "./useManageTab";

export function GalleriesCard({ model }: { model: ManageModel }) {
  const { t } = useTranslation();
  const { list, deletion } = model;
  const hasGalleries = list.galleries !== null && list.galleries.length > 0;
  return (
    <section className="card">
      <h2>{t("galleries.sectionTitle")}</h2>
      <div className="row">
        <ActionButton busy={list.loading} disabled={!model.keySet} onClick={() => void list.refresh()}>
          {list.loading ? t("galleries.refreshing") : t("galleries.refresh")}
        </ActionButton>
      </div>
      {hasGalleries && (
        <>
          <TextInput
            extraClass="gallery-filter"
            placeholder={t("galleries.filterPlaceholder")}
            value={list.filterText}
            onChange={list.setFilterText}
          />
          <Checkbox label={t("galleries.lockedOnlyFilter")} checked={list.lockedOnly} onChange={list.setLockedOnly} />
        </>
      )}
      {list.loadError !== null && <ErrorText failure={list.loadError} />}
      {deletion.error !== null && <ErrorText failure={deletion.error} />}
      {list.galleries !== null && list.galleries.length === 0 && <p className="hint">{t("galleries.empty")}</p>}
      {hasGalleries && list.filtered.length === 0 && <p className="hint">{t("galleries.noMatch")}</p>}
      {list.filtered.length > 0 && (
        <GalleryList
          rows={list.filtered}
          resetKey={`${list.filterText.trim().toLowerCase()}\n${list.lockedOnly}`}
          activeId={model.active?.id ?? null}
          deletingIds={deletion.runningIds}
          onOpen={model.openGallery}
          onDelete={deletion.ask}
        />
      )}
    </section>
  );
}
