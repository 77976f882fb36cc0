import { describe, expect, it } from "vitest";
import { licencePageParts, textPieces } from "../../../src/app/licencePage";

describe("licence page parts", () => {
  it("cuts before each h2 and h3 only, and the parts join back to the page", () => {
    const page =
      '<p class="license-count">2 packages</p><table><tr><td><a href="#lic-mit">MIT</a></td></tr></table>\n' +
      '<h2 id="lic-mit">MIT</h2><pre>text <header> <h1>x</h1></pre>\n<H2>Embedded assets</H2>\n<h3 id="a">Font</h3><h2/>';
    const parts = licencePageParts(page);
    expect(parts.map((part) => part.slice(0, 4))).toEqual(['<p c', "<h2 ", "<H2>", "<h3 ", "<h2/"]);
    expect(parts.join("")).toBe(page);
  });

  it.each([
    ["short text", "a\nb", 8, ["a\nb"]],
    ["cut after the last line end within the budget", "aaa\nbbb\nccc\nddd", 8, ["aaa\nbbb\n", "ccc\nddd"]],
    ["a line longer than the budget stays whole", "a\nbbbbbbbbbbbb\nc", 4, ["a\n", "bbbbbbbbbbbb\n", "c"]],
    ["a last line longer than the budget", "a\nbbbbbbbbbbbb", 4, ["a\n", "bbbbbbbbbbbb"]],
    ["empty lines and a final line end stay", "aa\n\n\nbb\n\n", 4, ["aa\n\n", "\nbb\n", "\n"]],
    ["no text", "", 4, []],
  ])("text pieces: %s", (_, text, budget, pieces) => {
    expect(textPieces(text, budget)).toEqual(pieces);
    expect(pieces.join("")).toBe(text);
  });
});
