import { useTranslation } from "react-i18next";

export type TabName = "create" | "manage";

export function Tabs({ tab, onSelect }: { tab: TabName; onSelect(tab: TabName): void }) {
  const { t } = useTranslation();
  const button = (name: TabName, label: string) => (
    <button
      type="button"
      role="tab"
      aria-selected={tab === name}
      className={tab === name ? "tab active" : "tab"}
      onClick={() => onSelect(name)}
    >
      {label}
    </button>
  );
  return (
    <div className="tabs" role="tablist">
      {button("create", t("tabs.create"))}
      {button("manage", t("tabs.manage"))}
    </div>
  );
}
