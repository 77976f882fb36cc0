// The fetched licence page, reduced to inert markup: only the elements and attributes the page
// is made of survive, and links may only point inside the page.
const KEPT_ELEMENTS = new Set(["P", "TABLE", "THEAD", "TBODY", "TR", "TH", "TD", "A", "H2", "H3", "PRE", "BR", "DIV", "SPAN"]);
// Dropped with their content; any other unknown element gives its children.
const DROPPED_ELEMENTS = new Set(["SCRIPT", "STYLE", "TEMPLATE", "IFRAME", "OBJECT", "EMBED", "SVG", "MATH"]);
const NAME = /^[A-Za-z0-9_-]+$/;

function appendInertChildren(from: Node, to: Node, into: Document): void {
  for (const child of from.childNodes) {
    const copy = inert(child, into);
    if (copy) to.appendChild(copy);
  }
}

function inert(node: Node, into: Document): Node | null {
  if (node.nodeType === Node.TEXT_NODE) return into.createTextNode(node.textContent ?? "");
  if (node.nodeType !== Node.ELEMENT_NODE) return null;
  const element = node as Element;
  // Foreign elements (svg, math) keep their lower-case tag names.
  const tag = element.tagName.toUpperCase();
  if (!KEPT_ELEMENTS.has(tag)) {
    if (DROPPED_ELEMENTS.has(tag)) return null;
    const fragment = into.createDocumentFragment();
    appendInertChildren(element, fragment, into);
    return fragment;
  }
  const copy = into.createElement(tag.toLowerCase());
  const className = element.getAttribute("class");
  if (className) copy.setAttribute("class", className);
  const id = element.getAttribute("id");
  if (id && NAME.test(id)) copy.setAttribute("id", id);
  const href = element.getAttribute("href");
  if (tag === "A" && href?.startsWith("#") && NAME.test(href.slice(1))) copy.setAttribute("href", href);
  appendInertChildren(element, copy, into);
  return copy;
}

/** The body of the licence page as inert nodes of `into`. */
export function inertLicencePage(html: string, into: Document): Node[] {
  const parsed = new DOMParser().parseFromString(html, "text/html");
  return [...parsed.body.childNodes].map((node) => inert(node, into)).filter((node): node is Node => node !== null);
}
