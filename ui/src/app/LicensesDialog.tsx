import { useLayoutEffect, useRef, useState, type MouseEvent, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { PRODUCT_NAME } from "../frame/constants";
import { Modal } from "../frame/Modal";
import { licencePageSteps } from "./licencePage";

export type LicensesState = { kind: "none" } | { kind: "loading" } | { kind: "page"; html: string } | { kind: "failed" };

/** Scrolls `list` (and nothing around it) so that `target` stands at its top. */
function scrollToTop(list: HTMLElement, target: Element) {
  list.scrollTop += target.getBoundingClientRect().top - list.getBoundingClientRect().top;
}

/**
 * The licence page, put in with the package table first and the licence texts after it, a step
 * per frame, so that the dialog answers all along. A link followed before its text is in lands
 * once it is, unless the list was scrolled meanwhile.
 */
function LicencePage({ html, list }: { html: string; list: RefObject<HTMLDivElement> }) {
  const box = useRef<HTMLDivElement>(null);
  const [busy, setBusy] = useState(true);
  const pending = useRef<string | null>(null);
  const target = (id: string) => box.current?.querySelector(`[id="${CSS.escape(id)}"]`) ?? null;

  // Before the first paint: the table takes the loading hint's place in the same frame.
  useLayoutEffect(() => {
    const into = box.current;
    if (!into) return undefined;
    into.replaceChildren();
    setBusy(true);
    const steps = licencePageSteps(html, into);
    let frame = 0;
    const step = () => {
      const done = steps.next().done === true;
      const id = pending.current;
      const found = id === null ? null : target(id);
      if (found && list.current) scrollToTop(list.current, found);
      if (done) {
        pending.current = null;
        setBusy(false);
      } else {
        frame = requestAnimationFrame(step);
      }
    };
    // Scrolling by hand drops a link still waiting for its text.
    const scroller = list.current;
    const byHand = () => {
      pending.current = null;
    };
    const events = ["wheel", "keydown", "pointerdown"] as const;
    for (const type of events) scroller?.addEventListener(type, byHand, { passive: true });
    step();
    return () => {
      cancelAnimationFrame(frame);
      for (const type of events) scroller?.removeEventListener(type, byHand);
    };
  }, [html, list]);

  // In-page links scroll the list instead of navigating the page.
  const follow = (event: MouseEvent<HTMLDivElement>) => {
    const anchor = (event.target as Element).closest("a");
    if (!anchor) return;
    event.preventDefault();
    const id = anchor.getAttribute("href")?.slice(1);
    if (!id) return;
    const found = target(id);
    if (found && list.current) scrollToTop(list.current, found);
    pending.current = busy ? id : null;
  };
  return <div ref={box} onClick={follow} aria-busy={busy} />;
}

export function LicensesDialog({ state, onClose }: { state: LicensesState; onClose(): void }) {
  const { t } = useTranslation();
  const list = useRef<HTMLDivElement>(null);
  return (
    <Modal extraClass="licenses-modal" onClose={onClose} closeOnEscape={false} closeLabel={t("licenses.close")}>
      <h2>{t("licenses.title")}</h2>
      <div className="licenses-body" ref={list}>
        <h3>{PRODUCT_NAME}</h3>
        <p>{t("licenses.appLicenseText")}</p>
        <h3>{t("licenses.thirdPartyHeading")}</h3>
        <p>{t("licenses.intro")}</p>
        {state.kind === "loading" && <p className="hint">{t("licenses.loading")}</p>}
        {state.kind === "failed" && <p className="error">{t("licenses.loadFailed")}</p>}
        {state.kind === "page" && <LicencePage html={state.html} list={list} />}
      </div>
    </Modal>
  );
}
