import { useEffect, useRef, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { PRODUCT_NAME } from "../frame/constants";
import { Modal } from "../frame/Modal";
import { inertLicencePage } from "./licencePage";

export type LicensesState = { kind: "none" } | { kind: "loading" } | { kind: "page"; html: string } | { kind: "failed" };

function LicencePage({ html }: { html: string }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.replaceChildren(...inertLicencePage(html, document));
  }, [html]);
  // In-page links scroll the list instead of navigating the page.
  const follow = (event: MouseEvent<HTMLDivElement>) => {
    const anchor = (event.target as Element).closest("a");
    if (!anchor) return;
    event.preventDefault();
    const id = anchor.getAttribute("href")?.slice(1);
    if (id) box.current?.querySelector(`[id="${CSS.escape(id)}"]`)?.scrollIntoView();
  };
  return <div ref={box} onClick={follow} />;
}

export function LicensesDialog({ state, onClose }: { state: LicensesState; onClose(): void }) {
  const { t } = useTranslation();
  return (
    <Modal extraClass="licenses-modal" onClose={onClose} closeOnEscape={false} closeLabel={t("licenses.close")}>
      <h2>{t("licenses.title")}</h2>
      <div className="licenses-body">
        <h3>{PRODUCT_NAME}</h3>
        <p>{t("licenses.appLicenseText")}</p>
        <h3>{t("licenses.thirdPartyHeading")}</h3>
        <p>{t("licenses.intro")}</p>
        {state.kind === "loading" && <p className="hint">{t("licenses.loading")}</p>}
        {state.kind === "failed" && <p className="error">{t("licenses.loadFailed")}</p>}
        {state.kind === "page" && <LicencePage html={state.html} />}
      </div>
    </Modal>
  );
}
