import { GalleryOptionsCard } from "./GalleryOptionsCard";
import { InformationCard } from "./InformationCard";
import { OutputSizeCard } from "./OutputSizeCard";
import { PhotosCard } from "./PhotosCard";
import { PublishCard } from "./PublishCard";
import type { CreateTabModel } from "./useCreateTab";
import { WatermarkCard } from "./WatermarkCard";

export function CreateTab({ model }: { model: CreateTabModel }) {
  return (
    <>
      <PhotosCard model={model} />
      <WatermarkCard model={model} />
      <OutputSizeCard model={model} />
      <InformationCard model={model} />
      <GalleryOptionsCard model={model} />
      <PublishCard model={model} />
    </>
  );
}
