import { useTranslation } from "react-i18next";
import { Checkbox, PickRow } from "../frame/controls";
import { ErrorText } from "../frame/TaskViews";
import { IMAGE_FORMATS } from "./catalog";
import type { CreateTabModel } from "./useCreateTab";

export function PhotosCard({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  const enabled = model.settings.enabledFormats;
  return (
    <section className="card">
      <h2>{t("folders.sectionTitle")}</h2>
      <PickRow
        label={t("folders.pickSource")}
        chosen={model.sourceFolder}
        disabled={model.running}
        onPick={() => void model.pickSourceFolder()}
      />
      <p className="hint format-formats-label">{t("folders.formatsLabel")}</p>
      <div className="row">
        {IMAGE_FORMATS.map(({ label }) => (
          <Checkbox key={label} label={label} checked={enabled.includes(label)} onChange={() => model.toggleFormat(label)} />
        ))}
      </div>
      <ListingStatus model={model} />
    </section>
  );
}

function ListingStatus({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  if (model.listingError !== null) return <ErrorText failure={model.listingError} />;
  if (model.sourceFolder === null) return null;
  return <p className="hint">{t("folders.imagesDetected", { count: model.images.length })}</p>;
}
