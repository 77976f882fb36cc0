import type { MouseEvent, ReactNode } from "react";
import { openLink } from "../bridge/native";
import { SITE_LINKS, type SiteLinks } from "./constants";

/** The website links of the exact UI language code; any other code gets the English ones. */
export function linksForLanguage(lang: string): SiteLinks {
  return Object.prototype.hasOwnProperty.call(SITE_LINKS, lang) ? SITE_LINKS[lang as keyof typeof SITE_LINKS] : SITE_LINKS.en;
}

interface ExternalLinkProps {
  href: string;
  className?: string;
  children: ReactNode;
}

/** A link that opens in the system browser; the page itself never navigates away. */
export function ExternalLink({ href, className = "link", children }: ExternalLinkProps) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    openLink(href);
  };
  return (
    <a href={href} className={className} onClick={open}>
      {children}
    </a>
  );
}
