// Failures of the credential store that keeps the API key, and what the UI says about them.
import { errorDetail } from "./errors";

/** What the user can do: unlock the keyring, do without a store this session, or read the detail. */
export type KeyStoreKind = "locked" | "unavailable" | "failed";

export interface KeyStoreFailure {
  kind: KeyStoreKind;
  /** The store's own text. */
  detail: string;
}

const KINDS: ReadonlySet<string> = new Set<KeyStoreKind>(["locked", "unavailable", "failed"]);

/**
 * A rejection of load_api_key or save_api_key as a key store failure: the native side answers
 * {keyStore, detail}; anything else (a shell refusal, an argument error) counts as "failed".
 */
export function keyStoreFailure(failure: unknown): KeyStoreFailure {
  if (typeof failure === "object" && failure !== null && "keyStore" in failure) {
    const { keyStore, detail } = failure as { keyStore: unknown; detail: unknown };
    if (typeof keyStore === "string" && KINDS.has(keyStore)) {
      return { kind: keyStore as KeyStoreKind, detail: typeof detail === "string" ? detail : "" };
    }
  }
  return { kind: "failed", detail: errorDetail(failure) };
}

export interface KeyMessage {
  key: string;
  /** The store's own text, shown apart from the sentence. */
  detail: string;
  /** An error, or a hint for a session that can use a key but not keep it. */
  tone: "error" | "hint";
}

const READ_NOTICES: Record<KeyStoreKind, string> = {
  locked: "keyStore.lockedNotice",
  unavailable: "keyStore.unavailableNotice",
  failed: "keyStore.unreadableNotice",
};

export type KeyNotice = { key: string; detail?: string } | null;

export interface KeyNoticeInput {
  /** Whether the stored key has been read, or a key typed. */
  known: boolean;
  keySet: boolean;
  keyRejected: boolean;
  /** The failure of the last read of the stored key, while it stands. */
  readFailure: KeyStoreFailure | null;
}

/**
 * The notice above the tabs: the invalid-key notice for a rejected key; for no key, why the
 * stored key could not be read, else the missing-key notice once the stored key has been read.
 */
export function keyNotice({ known, keySet, keyRejected, readFailure }: KeyNoticeInput): KeyNotice {
  if (keySet) return keyRejected ? { key: "settings.apiKeyInvalidNotice" } : null;
  if (readFailure !== null) return { key: READ_NOTICES[readFailure.kind], detail: readFailure.detail };
  return known ? { key: "settings.apiKeyMissingNotice" } : null;
}

/**
 * The line under the key field: a store that cannot keep a key says so; otherwise the last
 * save failure, else the read failure.
 */
export function keyFieldMessage(read: KeyStoreFailure | null, save: KeyStoreFailure | null): KeyMessage | null {
  const unavailable = [save, read].find((failure) => failure?.kind === "unavailable");
  if (unavailable) return { key: "keyStore.sessionOnly", detail: unavailable.detail, tone: "hint" };
  if (save !== null) {
    return { key: save.kind === "locked" ? "keyStore.lockedSave" : "keyStore.saveFailed", detail: save.detail, tone: "error" };
  }
  if (read !== null) return { key: READ_NOTICES[read.kind], detail: read.detail, tone: "error" };
  return null;
}
