import { describe, expect, it } from "vitest";
import { chooseLanguage, systemLanguages } from "../../../src/i18n/language";

describe("chooseLanguage", () => {
  it.each<[string, unknown[], string]>([
    ["stored es over a French system", ["es", "fr-FR", "fr"], "es"],
    ["the first exact code", ["pt", "fr"], "pt"],
    ["a regional form in canonical case", ["fr-ca"], "fr-CA"],
    ["an unsupported language, then a regional one", ["de-DE", "pt-BR", "de-DE"], "pt-BR"],
    ["nothing that matches", ["de-DE", "de"], "en"],
    ["no candidates", [], "en"],
    ["a bare code only when exact", ["FR", "EN-gb"], "en-GB"],
    ["an underscore form", ["pt_br"], "pt-BR"],
    ["markup dropped", ["<script>alert(1)</script>", "es"], "es"],
    ["a script-like stored value dropped", ["fr\"onload=x", "de", "es-MX"], "es-MX"],
    ["a later exact code after an unsupported one", ["de", "fr"], "fr"],
    ["non-text values ignored", [null, 3, "pt"], "pt"],
  ])("%s", (_name, candidates, chosen) => {
    expect(chooseLanguage(candidates)).toBe(chosen);
  });

  it("takes the shell's list when given, else the web view's, and the single language last", () => {
    expect(systemLanguages({ languages: ["en-US"], language: "en-US" }, ["de-DE", "pt-BR"])).toEqual([
      "de-DE", "pt-BR", "en-US",
    ]);
    expect(systemLanguages({ languages: ["fr-FR", "fr"], language: "fr-FR" }, undefined)).toEqual([
      "fr-FR", "fr", "fr-FR",
    ]);
  });
});
