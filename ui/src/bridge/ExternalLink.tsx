import type { MouseEvent, ReactNode } from "react";
import { openLink } from "./native";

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
