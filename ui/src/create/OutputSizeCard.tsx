import { useTranslation } from "react-i18next";
import { SliderControl } from "./WatermarkCard";
import type { CreateTabModel } from "./useCreateTab";

export function OutputSizeCard({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  return (
    <section className="card">
      <h2>{t("size.sectionTitle")}</h2>
      <div className="field">
        <SliderControl
          model={model}
          name="maxDimension"
          label={t("size.maxDimension", { value: model.settings.maxDimension })}
        />
      </div>
    </section>
  );
}
