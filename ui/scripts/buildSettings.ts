// The service and website URLs the UI is built with. Each comes from the environment
// (the CMake build hands its cache variables over) and must be an absolute URL without a
// trailing "/".
const DEFAULTS = {
  QUILLMERE_SERVER_URL: "https://api.quillmere.app",
  QUILLMERE_PUBLIC_BASE_URL: "https://gallery.quillmere.app",
  QUILLMERE_ACCOUNT_PORTAL_URL: "https://account.quillmere.app/sign-in",
  QUILLMERE_SITE_ORIGIN: "https://quillmere.app",
} as const;

export type BuildSettingName = keyof typeof DEFAULTS;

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

export function buildSettings(env: Record<string, string | undefined>): Record<string, string> {
  const defines: Record<string, string> = {};
  for (const [name, fallback] of Object.entries(DEFAULTS)) {
    const value = env[name] && env[name] !== "" ? env[name]! : fallback;
    defines[`import.meta.env.${name}`] = JSON.stringify(checkedUrl(name, value));
  }
  return defines;
}
