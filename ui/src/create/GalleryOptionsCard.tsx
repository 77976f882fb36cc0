import { useTranslation } from "react-i18next";
import { ExternalLink } from "../bridge/ExternalLink";
import { Checkbox } from "../frame/controls";
import { STYLES } from "./catalog";
import type { CreateTabModel } from "./useCreateTab";

type AnnotationKey = "allowTextAnnotations" | "allowAudioAnnotations" | "allowDrawingAnnotations";
const ANNOTATIONS: AnnotationKey[] = ["allowTextAnnotations", "allowAudioAnnotations", "allowDrawingAnnotations"];

export function GalleryOptionsCard({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  const { gallery, changeGallery } = model;
  return (
    <section className="card">
      <h2>{t("publish.optionsSectionTitle")}</h2>
      <div className="grid">
        <label className="field">
          {t("publish.targetSelectionCount")}
          <input
            className="text-input"
            type="number"
            min={1}
            value={gallery.targetSelectionCount}
            placeholder={t("publish.targetSelectionCountPlaceholder")}
            onChange={(event) => changeGallery({ targetSelectionCount: event.target.value })}
          />
        </label>
        <div className="field">
          <label className="field">
            {t("publish.style")}
            <select value={gallery.style} onChange={(event) => changeGallery({ style: event.target.value })}>
              {STYLES.map((id) => (
                <option key={id} value={id}>
                  {t(`styles.${id}`)}
                </option>
              ))}
            </select>
          </label>
          <ExternalLink className="link style-preview-link" href={model.stylePreviewHref}>
            {t("publish.stylePreview")}
          </ExternalLink>
        </div>
      </div>
      <p className="hint format-formats-label">{t("publish.annotations")}</p>
      <div className="row">
        {ANNOTATIONS.map((key) => (
          <Checkbox
            key={key}
            label={t(`publish.${key}`)}
            checked={gallery[key]}
            onChange={(on) => changeGallery({ [key]: on })}
          />
        ))}
      </div>
    </section>
  );
}
