import { describe, expect, it } from "vitest";
import { SITE_ORIGIN } from "../../../src/frame/constants";
import { linksForLanguage } from "../../../src/frame/links";

describe("linksForLanguage", () => {
  it.each([
    ["fr", "/fr/", "/fr/aide.html"],
    ["en", "/en/", "/en/help.html"],
    ["es", "/es/", "/es/ayuda.html"],
    ["pt", "/pt/", "/pt/ajuda.html"],
    ["pt-BR", "/en/", "/en/help.html"],
    ["toString", "/en/", "/en/help.html"],
  ])("%s", (lang, home, help) => {
    expect(linksForLanguage(lang)).toEqual({ home: SITE_ORIGIN + home, help: SITE_ORIGIN + help });
  });
});
