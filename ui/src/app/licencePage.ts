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

/** The body of one part of the page as inert nodes of `into`. */
function inertNodes(html: string, into: Document): Node[] {
  const parsed = new DOMParser().parseFromString(html, "text/html");
  return [...parsed.body.childNodes].map((node) => inert(node, into)).filter((node): node is Node => node !== null);
}

/**
 * The page's markup cut before each heading (h2, h3): the count and the package table first, then
 * one part per licence. Each part parses alone; a cut anywhere else still only yields what the
 * inert copy keeps.
 */
export function licencePageParts(html: string): string[] {
  return html.split(/(?=<h[23][\s/>])/i);
}

/** The text cut after line ends into pieces of about `budget` characters; a longer line stays whole. */
export function textPieces(text: string, budget: number): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > budget) {
    const lineEnd = text.lastIndexOf("\n", start + budget - 1);
    const cut = lineEnd >= start ? lineEnd + 1 : text.indexOf("\n", start + budget) + 1 || text.length;
    pieces.push(text.slice(start, cut));
    start = cut;
  }
  if (start < text.length) pieces.push(text.slice(start));
  return pieces;
}

/** Characters of licence text put in per step: a step's layout stays well under a frame's worth. */
const STEP_BUDGET = 8192;

/**
 * Puts the page into `box` as inert nodes, one step per `next()`: the first step the count and
 * the package table, each later one about `budget` characters of the licence texts. A text
 * longer than that goes in as consecutive blocks of whole lines inside its own element, so that
 * each step lays out only what it adds. The caller yields to the page between steps and stops
 * calling when the box goes.
 */
export function* licencePageSteps(html: string, box: Element, budget = STEP_BUDGET): Generator<void, void, undefined> {
  const into = box.ownerDocument;
  const [head = "", ...sections] = licencePageParts(html);
  box.append(...inertNodes(head, into));
  yield;
  let spent = 0;
  for (const section of sections) {
    for (const node of inertNodes(section, into)) {
      const length = node.textContent?.length ?? 0;
      if (spent > 0 && spent + length > budget) {
        yield;
        spent = 0;
      }
      if (length <= budget || !onlyText(node)) {
        box.append(node);
        spent += length;
        continue;
      }
      const holder = node.cloneNode(false) as Element;
      box.append(holder);
      for (const piece of textPieces(node.textContent ?? "", budget)) {
        if (spent > 0) yield;
        const block = into.createElement("div");
        block.textContent = piece;
        holder.append(block);
        spent = piece.length;
      }
    }
  }
}

function onlyText(node: Node): boolean {
  return node.nodeType === Node.ELEMENT_NODE && [...node.childNodes].every((child) => child.nodeType === Node.TEXT_NODE);
}
