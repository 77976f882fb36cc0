import { useTranslation } from "react-i18next";
import type { GalleryForm } from "./publishRules";
import type { CreateTabModel } from "./useCreateTab";

type TextKey = "name" | "subtitle" | "date" | "clientReference";

const FIELDS: { key: TextKey; label: string; placeholder?: string; type: "text" | "date" }[] = [
  { key: "name", label: "publish.galleryName", placeholder: "publish.galleryNamePlaceholder", type: "text" },
  { key: "subtitle", label: "publish.gallerySubtitle", placeholder: "publish.gallerySubtitlePlaceholder", type: "text" },
  { key: "date", label: "publish.galleryDate", type: "date" },
  {
    key: "clientReference",
    label: "publish.clientReference",
    placeholder: "publish.clientReferencePlaceholder",
    type: "text",
  },
];

export function InformationCard({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  return (
    <section className="card">
      <h2>{t("publish.sectionTitle")}</h2>
      <div className="grid">
        {FIELDS.map((field) => (
        <label key={field.key} className="field">
          {t(field.label)}
          <input
            className="text-input"
            type={field.type}
            value={model.gallery[field.key]}
            placeholder={field.placeholder && t(field.placeholder)}
            onChange={(event) => model.changeGallery({ [field.key]: event.target.value } as Partial<GalleryForm>)}
          />
        </label>
        ))}
      </div>
    </section>
  );
}
