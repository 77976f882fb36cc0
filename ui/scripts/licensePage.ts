// Builds /licenses-block.html: every npm package bundled into the UI, the native libraries the
// program links and the two embedded data files, with their licence texts.
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Plugin } from "vite";

export interface LicensedPackage {
  name: string;
  version: string;
  license: string;
  text: string;
}

export interface EmbeddedFile {
  description: string;
  version: string;
  license: string;
  text: string;
}

interface NativeList {
  packages: { name: string; version: string; copyright: string; license?: string }[];
  embedded: { description: string; version: string; license: string; licenseFile: string }[];
}

const escapeHtml = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

export const licenceSlug = (expression: string) => expression.toLowerCase().replace(/[^a-z0-9]+/g, "-");

const byCodePoint = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

/** The licence expression of a Debian copyright file: the licences of its main paragraph. */
export function debianLicence(copyright: string): string {
  const paragraphs = copyright.split(/\n\s*\n/);
  const main = paragraphs.find((p) => /^Files:\s*\*\s*$/m.test(p)) ?? paragraphs.find((p) => /^License:/m.test(p));
  const line = main?.match(/^License:[ \t]*(.+)$/m)?.[1].trim();
  if (!line) return "See copyright file";
  const names = line.split(/\s+(?:or|and)\s+|\s*,\s*/i).map((n) => n.trim()).filter(Boolean);
  return [...new Set(names)].join(" + ");
}

function npmLicence(manifest: Record<string, unknown>): string {
  const { license, licenses } = manifest as { license?: unknown; licenses?: unknown };
  if (typeof license === "string") return license;
  if (license && typeof license === "object" && "type" in license) return String((license as { type: unknown }).type);
  if (Array.isArray(licenses)) return licenses.map((l) => String((l as { type?: unknown }).type ?? l)).join(" + ");
  return "UNKNOWN";
}

function licenceFileText(dir: string): string {
  const file = readdirSync(dir)
    .filter((name) => /^(licen[cs]e|copying)(\.|-|$)/i.test(name))
    .sort(byCodePoint)[0];
  return file ? readFileSync(join(dir, file), "utf8").trim() : "";
}

/** The package folders (inside node_modules) of the bundled module files. */
export function bundledPackages(moduleIds: Iterable<string>): LicensedPackage[] {
  const found = new Map<string, LicensedPackage>();
  for (const id of moduleIds) {
    const clean = id.replace(/^\0/, "").split("?")[0];
    const match = clean.match(/^(.*\/node_modules\/)((?:@[^/]+\/)?[^/]+)\//);
    if (!match) continue;
    const dir = match[1] + match[2];
    if (found.has(dir) || !existsSync(join(dir, "package.json"))) continue;
    const manifest = JSON.parse(readFileSync(join(dir, "package.json"), "utf8")) as Record<string, unknown>;
    found.set(dir, {
      name: String(manifest.name),
      version: String(manifest.version),
      license: npmLicence(manifest),
      text: licenceFileText(dir),
    });
  }
  return [...found.values()];
}

export function nativePackages(listFile: string | undefined): { packages: LicensedPackage[]; embedded: EmbeddedFile[] } {
  if (!listFile) return { packages: [], embedded: [] };
  const list = JSON.parse(readFileSync(listFile, "utf8")) as NativeList;
  return {
    packages: list.packages.map((p) => {
      const text = readFileSync(p.copyright, "utf8").trim();
      return { name: p.name, version: p.version, license: p.license ?? debianLicence(text), text };
    }),
    embedded: list.embedded.map((e) => ({
      description: e.description,
      version: e.version,
      license: e.license,
      text: readFileSync(e.licenseFile, "utf8").trim(),
    })),
  };
}

/** The in-page anchor of an embedded file's own licence text. */
export const embeddedAnchor = (description: string) =>
  `asset-${licenceSlug(description).replace(/^-+|-+$/g, "")}`;

/** Fails the build when two anchors coincide: a link would open another licence's text. */
function uniqueAnchors(anchors: { anchor: string; of: string }[]): void {
  const seen = new Map<string, string>();
  for (const { anchor, of } of anchors) {
    const earlier = seen.get(anchor);
    if (earlier !== undefined) throw new Error(`licence page: "${earlier}" and "${of}" share the anchor #${anchor}`);
    seen.set(anchor, of);
  }
}

export function licencePage(packages: LicensedPackage[], embedded: EmbeddedFile[]): string {
  const sorted = [...packages].sort((a, b) => byCodePoint(a.name, b.name) || byCodePoint(a.version, b.version));
  const expressions = [...new Set(sorted.map((p) => p.license))].sort(byCodePoint);
  const expressionAnchor = (expression: string) => `lic-${licenceSlug(expression)}`;
  uniqueAnchors([
    ...expressions.map((expression) => ({ anchor: expressionAnchor(expression), of: expression })),
    ...embedded.map((e) => ({ anchor: embeddedAnchor(e.description), of: e.description })),
  ]);
  const link = (anchor: string, expression: string) => `<a href="#${anchor}">${escapeHtml(expression)}</a>`;
  const row = (name: string, version: string, licence: string) =>
    `<tr><td>${escapeHtml(name)}</td><td>${escapeHtml(version)}</td><td>${licence}</td></tr>`;
  const rows = [
    ...sorted.map((p) => row(p.name, p.version, link(expressionAnchor(p.license), p.license))),
    ...embedded.map((e) => row(e.description, e.version, link(embeddedAnchor(e.description), e.license))),
  ];
  const sections = expressions.map((expression) => {
    const under = sorted.filter((p) => p.license === expression);
    // Each distinct text once: packages under one licence keep their own copyright notices.
    const texts = [...new Set(under.map((p) => p.text).filter((t) => t !== ""))];
    return [
      `<h2 id="${expressionAnchor(expression)}">${escapeHtml(expression)}</h2>`,
      `<p class="license-packages">${escapeHtml(under.map((p) => p.name).join(", "))}</p>`,
      ...texts.map((text) => `<pre class="license-text">${escapeHtml(text)}</pre>`),
    ].join("\n");
  });
  const assets = embedded.map(
    (e) =>
      `<h3 id="${embeddedAnchor(e.description)}">${escapeHtml(`${e.description} — ${e.license}`)}</h3>\n` +
      `<pre class="license-text">${escapeHtml(e.text)}</pre>`,
  );
  const count = `${sorted.length} packages, ${expressions.length} license types.`;
  return [
    "<!doctype html>",
    '<html lang="en">',
    '<head><meta charset="UTF-8"><title>Licenses</title></head>',
    "<body>",
    `<p class="license-count">${count}</p>`,
    '<table class="license-table">',
    "<thead><tr><th>Package</th><th>Version</th><th>License</th></tr></thead>",
    `<tbody>\n${rows.join("\n")}\n</tbody>`,
    "</table>",
    ...sections,
    "<h2>Embedded assets</h2>",
    ...assets,
    "</body>",
    "</html>",
    "",
  ].join("\n");
}

/** Emits licenses-block.html beside the built page. */
export function licencePagePlugin(nativeList: string | undefined): Plugin {
  return {
    name: "quillmere-licence-page",
    apply: "build",
    generateBundle(_options, bundle) {
      const ids = Object.values(bundle).flatMap((chunk) =>
        chunk.type === "chunk"
          ? Object.entries(chunk.modules).filter(([, module]) => module.renderedLength > 0).map(([id]) => id)
          : [],
      );
      const native = nativePackages(nativeList);
      this.emitFile({
        type: "asset",
        fileName: "licenses-block.html",
        source: licencePage([...bundledPackages(ids), ...native.packages], native.embedded),
      });
    },
  };
}
