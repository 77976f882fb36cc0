// The UI language, chosen once at start-up from the stored choice and the system's languages.
export const UI_LANGUAGES = ["fr", "en", "es", "pt"] as const;

const PLAIN_CODE = /^[A-Za-z0-9_-]+$/;

function isUiLanguage(code: string): boolean {
  return (UI_LANGUAGES as readonly string[]).includes(code);
}

function canonical(code: string): string | undefined {
  try {
    return Intl.getCanonicalLocales(code.replace(/_/g, "-"))[0];
  } catch {
    return undefined;
  }
}

/**
 * The language among the candidates (stored choice first, then the system's list, then its
 * single preferred language): the first candidate when it is exactly one of the UI languages,
 * else the first regional form of one in canonical form (fr-ca gives fr-CA), else "en".
 * Candidates that are not plain language codes (markup, script) are skipped.
 */
export function chooseLanguage(candidates: readonly unknown[]): string {
  const codes = candidates.filter((c): c is string => typeof c === "string" && PLAIN_CODE.test(c));
  if (codes.length > 0 && isUiLanguage(codes[0])) return codes[0];
  for (const code of codes) {
    if (isUiLanguage(code)) return code;
    const parts = code.split(/[-_]/);
    if (parts.length < 2 || !isUiLanguage(parts[0].toLowerCase())) continue;
    const form = canonical(code);
    if (form) return form;
  }
  return "en";
}

/** The system's preferred languages: the shell's full list when it gave one, else the web view's. */
export function systemLanguages(nav: Pick<Navigator, "languages" | "language">, shellList: unknown): string[] {
  const list = Array.isArray(shellList) && shellList.length > 0 ? shellList : nav.languages ?? [];
  return [...list, nav.language].filter((c): c is string => typeof c === "string" && c !== "");
}
