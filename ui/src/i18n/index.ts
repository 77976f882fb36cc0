import i18next, { type i18n, type InitOptions } from "i18next";
import LanguageDetector from "i18next-browser-languagedetector";
import { initReactI18next } from "react-i18next";
import { SITE_ORIGIN } from "../frame/constants";
import { readStored, STORAGE_KEYS, writeStored } from "../frame/storage";
import { chooseLanguage, systemLanguages, UI_LANGUAGES } from "./language";
import { twoFormPlurals } from "./plurals";
import en from "./locales/en.json";
import es from "./locales/es.json";
import fr from "./locales/fr.json";
import pt from "./locales/pt.json";

export const resources = {
  fr: { translation: fr },
  en: { translation: en },
  es: { translation: es },
  pt: { translation: pt },
};

/**
 * The set-up shared by the page and the tests: tables, fallback, plain-text placeholders, and
 * {{siteOrigin}}, the product website of the build, available to every text.
 */
export const textOptions: InitOptions = {
  resources,
  fallbackLng: "en",
  supportedLngs: [...UI_LANGUAGES],
  nonExplicitSupportedLngs: true,
  initImmediate: false,
  interpolation: { escapeValue: false, defaultVariables: { siteOrigin: SITE_ORIGIN } },
  // A placeholder given no value stays as written.
  missingInterpolationHandler: (_text: string, match: RegExpExecArray) => match[0],
};

/** A separate texts instance in one language with the page's set-up, ready on return. */
export function textsIn(lng: string): i18n {
  const instance = i18next.createInstance();
  void instance.use(twoFormPlurals).init({ ...textOptions, lng });
  return instance;
}

function candidates(): string[] {
  const stored = readStored(STORAGE_KEYS.lang);
  return [...(stored ? [stored] : []), ...systemLanguages(navigator, window.__quillmereLanguages)];
}

/** Sets up the texts synchronously, so the first display is already in the chosen language. */
export function setUpTexts(): i18n {
  const detector = new LanguageDetector();
  detector.addDetector({
    name: "quillmere",
    lookup: () => chooseLanguage(candidates()),
    cacheUserLanguage: (lng: string) => writeStored(STORAGE_KEYS.lang, lng),
  });
  void i18next
    .use(detector)
    .use(twoFormPlurals)
    .use(initReactI18next)
    .init({ ...textOptions, detection: { order: ["quillmere"], caches: ["quillmere"] } });
  return i18next;
}
