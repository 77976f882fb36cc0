import { GalleriesCard } from "./GalleriesCard";
import { SelectionsCard } from "./SelectionsCard";
import type { ManageModel } from "./useManageTab";

export function ManageTab({ model }: { model: ManageModel }) {
  return (
    <>
      <GalleriesCard model={model} />
      <SelectionsCard model={model} />
    </>
  );
}
