import {
  useEffect,
  useRef,
  type KeyboardEvent as ReactKeyboardEvent,
  type MouseEvent as ReactMouseEvent,
  type RefObject,
} from "react";
import { useTranslation } from "react-i18next";
import { PRODUCT_NAME } from "../frame/constants";
import { menuItemAfterKey } from "../frame/focusOrder";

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

/**
 * Closes the open menu on Escape (focus goes back to the trigger when it was in the menu), on a
 * press outside the menu block and when the focus leaves the block, whichever way: to a control
 * outside it, or out of the page (Shift+Tab before the trigger).
 */
function useMenuDismissal(menuOpen: boolean, close: () => void, trigger: RefObject<HTMLButtonElement>) {
  const block = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      if (block.current?.contains(document.activeElement)) trigger.current?.focus();
      close();
    };
    const onPress = (event: MouseEvent) => {
      if (block.current && !block.current.contains(event.target as Node)) close();
    };
    const onFocusOut = (event: FocusEvent) => {
      const next = event.relatedTarget;
      if (!(next instanceof Node) || !block.current?.contains(next)) close();
    };
    const menu = block.current;
    window.addEventListener("keydown", onKey);
    document.addEventListener("mousedown", onPress);
    menu?.addEventListener("focusout", onFocusOut);
    return () => {
      window.removeEventListener("keydown", onKey);
      document.removeEventListener("mousedown", onPress);
      menu?.removeEventListener("focusout", onFocusOut);
    };
  }, [menuOpen, close, trigger]);
  return block;
}

/** Focus on the first item when the menu opens; Up, Down, Home and End move between the items. */
function useMenuKeys(menuOpen: boolean) {
  const list = useRef<HTMLDivElement>(null);
  const items = () => [...(list.current?.querySelectorAll<HTMLElement>('[role="menuitem"]') ?? [])];
  useEffect(() => {
    if (menuOpen) items()[0]?.focus();
  }, [menuOpen]);
  const onKeyDown = (event: ReactKeyboardEvent) => {
    const all = items();
    const next = menuItemAfterKey(event.key, all.indexOf(document.activeElement as HTMLElement), all.length);
    if (next === null) return;
    event.preventDefault();
    all[next].focus();
  };
  return { list, onKeyDown };
}

// A press on the list between its items leaves the focus where it is, so the menu stays open.
function keepFocus(event: ReactMouseEvent) {
  if (event.target === event.currentTarget) event.preventDefault();
}

export function Header({ menuOpen, setMenuOpen, onSettings, onAbout, onHelp }: HeaderProps) {
  const { t } = useTranslation();
  const trigger = useRef<HTMLButtonElement>(null);
  const block = useMenuDismissal(menuOpen, () => setMenuOpen(false), trigger);
  const keys = useMenuKeys(menuOpen);
  // The chosen item goes with the menu: focus goes back to the trigger, which a dialog then
  // remembers as the control that opened it.
  const choose = (action: () => void) => {
    setMenuOpen(false);
    trigger.current?.focus();
    action();
  };
  const item = (label: string, action: () => void) => (
    <button
      type="button"
      role="menuitem"
      tabIndex={-1}
      onClick={() => choose(action)}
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
          ref={trigger}
          aria-haspopup="menu"
          aria-expanded={menuOpen}
          aria-label={t("menu.open")}
          onClick={() => setMenuOpen(!menuOpen)}
        >
          <MenuIcon />
        </button>
        {menuOpen && (
          <div className="menu-list" role="menu" ref={keys.list} onKeyDown={keys.onKeyDown} onMouseDown={keepFocus}>
            {item(t("settings.open"), onSettings)}
            {item(t("about.open"), onAbout)}
            {item(t("about.help"), onHelp)}
          </div>
        )}
      </div>
    </header>
  );
}
