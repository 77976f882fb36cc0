import { SITE_LINKS, type SiteLinks } from "./constants";

/** The website links of the exact UI language code; any other code gets the English ones. */
export function linksForLanguage(lang: string): SiteLinks {
  return Object.prototype.hasOwnProperty.call(SITE_LINKS, lang) ? SITE_LINKS[lang as keyof typeof SITE_LINKS] : SITE_LINKS.en;
}
