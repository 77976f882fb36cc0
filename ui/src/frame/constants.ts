// Product name, build-time URLs and the key timing of the frame.
export const PRODUCT_NAME = "Quillmere";

export const SERVER_URL: string = import.meta.env.QUILLMERE_SERVER_URL;
export const PUBLIC_BASE_URL: string = import.meta.env.QUILLMERE_PUBLIC_BASE_URL;
export const ACCOUNT_PORTAL_URL: string = import.meta.env.QUILLMERE_ACCOUNT_PORTAL_URL;
export const SITE_ORIGIN: string = import.meta.env.QUILLMERE_SITE_ORIGIN;
export const STYLE_PREVIEW_URL = `${SITE_ORIGIN}/gallery-preview.html`;

export interface SiteLinks {
  home: string;
  help: string;
}

export const SITE_LINKS: Readonly<Record<"fr" | "en" | "es" | "pt", SiteLinks>> = {
  fr: { home: `${SITE_ORIGIN}/fr/`, help: `${SITE_ORIGIN}/fr/aide.html` },
  en: { home: `${SITE_ORIGIN}/en/`, help: `${SITE_ORIGIN}/en/help.html` },
  es: { home: `${SITE_ORIGIN}/es/`, help: `${SITE_ORIGIN}/es/ayuda.html` },
  pt: { home: `${SITE_ORIGIN}/pt/`, help: `${SITE_ORIGIN}/pt/ajuda.html` },
};

export const KEY_CHECK_DELAY_MS = 400;
export const KEY_RECHECK_INTERVAL_MS = 3_600_000;

/** The build commit shown in About; the native side's user agent carries the same id. */
export const BUILD_COMMIT: string = import.meta.env.QUILLMERE_BUILD_ID;
export const COPYRIGHT_YEAR = 2026;
export const LICENSES_PAGE = "/licenses-block.html";
