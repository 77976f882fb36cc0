/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly QUILLMERE_SERVER_URL: string;
  readonly QUILLMERE_PUBLIC_BASE_URL: string;
  readonly QUILLMERE_ACCOUNT_PORTAL_URL: string;
  readonly QUILLMERE_SITE_ORIGIN: string;
  readonly QUILLMERE_BUILD_ID: string;
}
