import type { ManageTabModel } from "./useManageTab";

export function ManageTab(_props: { model: ManageTabModel }) {
  return <section className="card" />;
}
