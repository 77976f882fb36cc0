import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { PRODUCT_NAME } from "../frame/constants";

interface HeaderProps {
  menuOpen: boolean;
  setMenuOpen(open: boolean): void;
  onSettings(): void;
  onAbout(): void;
  onHelp(): void;
}

function MenuIcon() {
  return (
    <svg width="20" height="20" viewBox="0 0 20 20" aria-hidden="true" focusable="false">
      {[4, 9, 14].map((y) => (
        <rect key={y} x="2" y={y} width="16" height="2" rx="1" fill="currentColor" />
      ))}
    </svg>
  );
}

/** Closes the open menu on Escape and on a press outside the menu block. */
function useMenuDismissal(menuOpen: boolean, close: () => void) {
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close();
    };
    const onPress = (event: MouseEvent) => {
      if (block.current && !block.current.contains(event.target as Node)) close();
    };
    window.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
    };
  }, [menuOpen, close]);
  return block;
}

export function Header({ menuOpen, setMenuOpen, onSettings, onAbout, onHelp }: HeaderProps) {
  const { t } = useTranslation();
  const close = () => setMenuOpen(false);
  const block = useMenuDismissal(menuOpen, () => setMenuOpen(false));
  const item = (label: string, action: () => void) => (
    <button
      type="button"
      role="menuitem"
      onClick={() => {
        close();
        action();
      }}
    >
      {label}
    </button>
  );
  return (
    <header className="app-header">
      <div>
        <h1>{PRODUCT_NAME}</h1>
        <p className="subtitle">{t("app.subtitle")}</p>
      </div>
      <div className="menu" ref={block}>
        <button
          type="button"
          className="menu-trigger"
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          aria-label={t("menu.open")}
          onClick={() => setMenuOpen(!menuOpen)}
        >
          <MenuIcon />
        </button>
        {menuOpen && (
          <div className="menu-list" role="menu">
            {item(t("settings.open"), onSettings)}
            {item(t("about.open"), onAbout)}
            {item(t("about.help"), onHelp)}
          </div>
        )}
      </div>
    </header>
  );
}
