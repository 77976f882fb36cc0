// The settings the UI is built with. Each comes from the environment (the CMake build hands
// its cache variables over); the defaults are those of the CMake cache. The URLs must be
// absolute without a trailing "/"; the build id is the one the native side's user agent carries.
const URL_DEFAULTS = {
  QUILLMERE_SERVER_URL: "https://api.quillmere.app",
  QUILLMERE_PUBLIC_BASE_URL: "https://gallery.quillmere.app",
  QUILLMERE_ACCOUNT_PORTAL_URL: "https://account.quillmere.app/sign-in",
  QUILLMERE_SITE_ORIGIN: "https://quillmere.app",
} as const;
const BUILD_ID_DEFAULT = "4880903";

export type BuildSettingName = keyof typeof URL_DEFAULTS | "QUILLMERE_BUILD_ID";

export function checkedUrl(name: string, value: string): string {
  let parsed: URL;
  try {
    parsed = new URL(value);
  } catch {
    throw new Error(`${name} must be an absolute URL, got "${value}"`);
  }
  if (!/^https?:$/.test(parsed.protocol) || value.endsWith("/")) {
    throw new Error(`${name} must be an http(s) URL without a trailing "/", got "${value}"`);
  }
  return value;
}

export function checkedBuildId(value: string): string {
  if (!/^[0-9A-Za-z._-]{1,64}$/.test(value)) {
    throw new Error(`QUILLMERE_BUILD_ID must be letters, digits, ".", "_" or "-", got "${value}"`);
  }
  return value;
}

export function buildSettings(env: Record<string, string | undefined>): Record<string, string> {
  const given = (name: BuildSettingName, fallback: string) => (env[name] ? env[name]! : fallback);
  const defines: Record<string, string> = {};
  for (const [name, fallback] of Object.entries(URL_DEFAULTS) as [BuildSettingName, string][]) {
    defines[`import.meta.env.${name}`] = JSON.stringify(checkedUrl(name, given(name, fallback)));
  }
  defines["import.meta.env.QUILLMERE_BUILD_ID"] = JSON.stringify(
    checkedBuildId(given("QUILLMERE_BUILD_ID", BUILD_ID_DEFAULT)),
  );
  return defines;
}
