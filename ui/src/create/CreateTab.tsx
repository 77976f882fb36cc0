import type { CreateTabModel } from "./useCreateTab";

export function CreateTab(_props: { model: CreateTabModel }) {
  return <section className="card" />;
}
