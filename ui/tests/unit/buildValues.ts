// Settings the unit tests are built with. They differ from the defaults, so a value written
// into the code instead of taken from the build shows.
export const UNIT_BUILD_SETTINGS = {
  QUILLMERE_SITE_ORIGIN: "https://site.example",
  QUILLMERE_BUILD_ID: "unit-build-7",
} as const;
