import { useTranslation } from "react-i18next";
import { PickRow } from "../frame/controls";
import { isPosition, POSITIONS } from "./catalog";
import { SLIDERS, type SliderKey } from "./publishSettings";
import type { CreateTabModel } from "./useCreateTab";
import { WATERMARK_TEXT_LIMIT } from "./watermarkText";

export function WatermarkCard({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  const { settings } = model;
  return (
    <section className="card">
      <h2>{t("watermark.sectionTitle")}</h2>
      <div className="row">
        <KindRadio model={model} kind="text" label={t("watermark.kindText")} />
        <KindRadio model={model} kind="logo" label={t("watermark.kindLogo")} />
      </div>
      {settings.kind === "text" ? (
        <input
          className="text-input"
          type="text"
          value={settings.text}
          maxLength={WATERMARK_TEXT_LIMIT}
          placeholder={t("watermark.textPlaceholder")}
          onChange={(event) => model.setWatermarkText(event.target.value)}
        />
      ) : (
        <PickRow
          label={t("watermark.pickLogo")}
          chosen={settings.logoPath}
          empty={t("watermark.noLogoChosen")}
          onPick={() => void model.pickWatermarkLogo()}
        />
      )}
      <div className="grid">
        <PositionControl model={model} />
        <SliderControl model={model} name="opacity" label={t("watermark.opacity", { value: settings.opacity })} />
        <SliderControl model={model} name="scale" label={t("watermark.size", { value: settings.scale })} />
        <MarginControl model={model} />
      </div>
    </section>
  );
}

function KindRadio({ model, kind, label }: { model: CreateTabModel; kind: "text" | "logo"; label: string }) {
  return (
    <label className="format-checkbox">
      <input
        type="radio"
        name="watermark-kind"
        checked={model.settings.kind === kind}
        onChange={() => model.changeSettings({ kind })}
      />
      {label}
    </label>
  );
}

function PositionControl({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  const { position } = model.settings;
  return (
    <label>
      {t("watermark.position")}
      <select
        value={position}
        onChange={(event) => {
          if (isPosition(event.target.value)) model.changeSettings({ position: event.target.value });
        }}
      >
        {POSITIONS.map((id) => (
          <option key={id} value={id}>
            {t(`positions.${id}`)}
          </option>
        ))}
      </select>
      {position === "auto" && <span className="hint">{t("watermark.autoPositionHint")}</span>}
      {position === "random" && <span className="hint">{t("watermark.randomPositionHint")}</span>}
    </label>
  );
}

export function SliderControl({
  model,
  name,
  label,
  disabled = false,
}: {
  model: CreateTabModel;
  name: SliderKey;
  label: string;
  disabled?: boolean;
}) {
  const { min, max, step } = SLIDERS[name];
  return (
    <label className={disabled ? "disabled" : undefined}>
      {label}
      <input
        type="range"
        min={min}
        max={max}
        step={step}
        value={model.settings[name]}
        disabled={disabled}
        onChange={(event) => model.changeSettings({ [name]: Number(event.target.value) })}
      />
    </label>
  );
}

function MarginControl({ model }: { model: CreateTabModel }) {
  const { t } = useTranslation();
  const centered = model.settings.position === "center";
  const label =
    t("watermark.margin", { value: model.settings.margin }) + (centered ? t("watermark.marginNotApplicable") : "");
  return <SliderControl model={model} name="margin" label={label} disabled={centered} />;
}
