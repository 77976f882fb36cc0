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
    expect(page).toContain("<h2>Embedded assets</h2>\n<h3>Font — Bitstream-Vera</h3>");
    expect(page).not.toMatch(/<script|<style|<link/);
  });
});
