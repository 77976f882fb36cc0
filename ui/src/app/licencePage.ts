// The fetched licence page, reduced to inert markup: only the elements and attributes the page
// is made of survive, and links may only point inside the page.
const KEPT_ELEMENTS = new Set(["P", "TABLE", "THEAD", "TBODY", "TR", "TH", "TD", "A", "H2", "H3", "PRE", "BR", "DIV", "SPAN"]);
const ANCHOR = /^#[A-Za-z0-9_-]+$/;

function inert(node: Node, into: Document): Node | null {
  if (node.nodeType === Node.TEXT_NODE) return into.createTextNode(node.textContent ?? "");
  if (node.nodeType !== Node.ELEMENT_NODE) return null;
  const element = node as Element;
  if (!KEPT_ELEMENTS.has(element.tagName)) {
    // Unknown wrappers give their text-bearing children; scripts and styles give nothing.
    if (["SCRIPT", "STYLE", "TEMPLATE", "IFRAME", "OBJECT", "EMBED", "SVG", "MATH"].includes(element.tagName.toUpperCase())) {
      return null;
    }
    const fragment = into.createDocumentFragment();
    for (const child of element.childNodes) {
      const copy = inert(child, into);
      if (copy) fragment.append(copy);
    }
    return fragment;
  }
  const copy = into.createElement(element.tagName.toLowerCase());
  const className = element.getAttribute("class");
  if (className) copy.setAttribute("class", className);
  const id = element.getAttribute("id");
  if (id && /^[A-Za-z0-9_-]+$/.test(id)) copy.setAttribute("id", id);
  const href = element.getAttribute("href");
  if (element.tagName === "A" && href && ANCHOR.test(href)) copy.setAttribute("href", href);
  for (const child of element.childNodes) {
    const part = inert(child, into);
    if (part) copy.append(part);
  }
  return copy;
}

/** The body of the licence page as inert nodes of `into`. */
export function inertLicencePage(html: string, into: Document): Node[] {
  const parsed = new DOMParser().parseFromString(html, "text/html");
  return [...parsed.body.childNodes].map((node) => inert(node, into)).filter((node): node is Node => node !== null);
}
