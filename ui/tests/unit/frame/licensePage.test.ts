import { describe, expect, it } from "vitest";
import { debianLicence, licencePage, licenceSlug } from "../../../scripts/licensePage";

describe("licence page", () => {
  it.each([
    ["Apache-2.0 + MIT", "apache-2-0-mit"],
    ["MIT", "mit"],
    ["LGPL-2.1+", "lgpl-2-1-"],
    ["(MIT OR Apache-2.0)", "-mit-or-apache-2-0-"],
  ])("slug of %s", (expression, slug) => {
    expect(licenceSlug(expression)).toBe(slug);
  });

  it("takes the licences of a machine-readable copyright file's main paragraph", () => {
    const dep5 = "Format: x\n\nFiles: *\nCopyright: 2020 A\nLicense: LGPL-2+ or MPL-1.1, Expat\n\nFiles: t/*\nLicense: GPL-3\n\nLicense: LGPL-2+\n text";
    expect(debianLicence(dep5)).toBe("LGPL-2+ + MPL-1.1 + Expat");
    expect(debianLicence("Plain text without fields")).toBe("See copyright file");
  });

  it("lists packages in code-point order with computed counts, one section per expression, escaped", () => {
    const page = licencePage(
      [
        { name: "zlib", version: "1", license: "Zlib", text: "zlib text" },
        { name: "Zeta", version: "2", license: "MIT", text: "MIT <b>one</b>" },
        { name: "alpha", version: "3", license: "MIT", text: "MIT <b>one</b>" },
      ],
      [{ description: "Font", version: "", license: "Bitstream-Vera", text: "font text" }],
    );
    expect(page).toContain('<p class="license-count">3 packages, 2 license types.</p>');
    const rows = [...page.matchAll(/<tr><td>([^<]*)<\/td>/g)].map((m) => m[1]);
    expect(rows).toEqual(["Zeta", "alpha", "zlib", "Font"]);
    expect(page).toContain('<h2 id="lic-mit">MIT</h2>\n<p class="license-packages">Zeta, alpha</p>');
    expect(page.match(/MIT &lt;b&gt;one&lt;\/b&gt;/g)).toHaveLength(1);
    expect(page.indexOf('id="lic-mit"')).toBeLessThan(page.indexOf('id="lic-zlib"'));
    expect(page).toContain('<h2>Embedded assets</h2>\n<h3 id="asset-font">Font — Bitstream-Vera</h3>');
    expect(page).not.toMatch(/<script|<style|<link/);
  });

  // The headed section (heading to the next heading) that an in-page link opens, with its texts.
  const opened = (page: string, anchor: string) => {
    const at = [...page.matchAll(new RegExp(`<h[23] id="${anchor}">`, "g"))].map((m) => m.index ?? 0);
    if (at.length !== 1) return `${at.length} targets`;
    const rest = page.slice(at[0]);
    const section = rest.slice(0, rest.slice(1).search(/<h[23][ >]|<\/body>/) + 1);
    return [...section.matchAll(/<pre class="license-text">([^<]*)<\/pre>/g)].map((m) => m[1]);
  };

  it("each row's link opens that package's or that file's own licence text", () => {
    const page = licencePage(
      [
        { name: "webkit", version: "2.50.6", license: "BSD-2-Clause", text: "webkit notice" },
        { name: "react", version: "18.3.1", license: "MIT", text: "react notice" },
      ],
      [
        { description: "Font (watermark)", version: "2.37", license: "Bitstream-Vera + Public-Domain", text: "font notice" },
        { description: "Model", version: "1.0", license: "BSD-2-Clause", text: "model notice" },
      ],
    );
    const rows = [...page.matchAll(/<tr><td>([^<]*)<\/td><td>[^<]*<\/td><td><a href="#([^"]*)">/g)];
    expect(rows.map(([, name, anchor]) => [name, opened(page, anchor)])).toEqual([
      ["react", ["react notice"]],
      ["webkit", ["webkit notice"]],
      ["Font (watermark)", ["font notice"]],
      ["Model", ["model notice"]],
    ]);
  });

  it("refuses anchors that two licences or two files would share", () => {
    const pkg = (name: string, license: string) => ({ name, version: "1", license, text: name });
    const file = (description: string) => ({ description, version: "", license: "MIT", text: description });
    expect(() => licencePage([pkg("a", "Expat"), pkg("b", "expat")], [])).toThrow(/share the anchor #lic-expat/);
    expect(() => licencePage([], [file("Font (bold)"), file("Font bold")])).toThrow(/share the anchor #asset-font-bold/);
  });
});
