import { useCallback, useEffect, useRef, useState } from "react";
import { getAccountPlan, loadApiKey, saveApiKey } from "../bridge/commands";
import { KEY_CHECK_DELAY_MS, KEY_RECHECK_INTERVAL_MS } from "../frame/constants";
import { isUnauthorized } from "../frame/errors";
import { keyStoreFailure, type KeyStoreFailure } from "../frame/keyStore";
import { LEGACY_API_KEY, readStored, removeStored } from "../frame/storage";
import { useLatestRequest } from "../frame/useLatestRequest";

export interface ApiKeyState {
  /** The key as typed, untrimmed. */
  apiKey: string;
  trimmedKey: string;
  /**
   * The trimmed key once it has stopped changing: the stored key at start-up, then a typed key
   * KEY_CHECK_DELAY_MS after the last change. The gallery list belongs to this key.
   */
  settledKey: string;
  /** Whether the stored key has been read or a key typed (until then no key call is made). */
  known: boolean;
  keyRejected: boolean;
  /** Why the stored key could not be read, until a read or a save succeeds. */
  readFailure: KeyStoreFailure | null;
  /** The failure of the last save, until a save succeeds. */
  saveFailure: KeyStoreFailure | null;
  setApiKey(text: string): void;
  /** Reads the stored key (moving a legacy local-storage key into the store); once, at start-up. */
  loadStoredKey(): void;
  /** Reads the stored key again if the last read failed or has not answered, and no key was typed since. */
  rereadStoredKey(): void;
}

/** Writes the key to the credential store one save at a time; only the latest text is written. */
function useKeySaver(onSettled: (failure: unknown | null) => void) {
  const pending = useRef<{ text: string } | null>(null);
  const running = useRef(false);
  return useCallback(
    async (text: string): Promise<boolean> => {
      pending.current = { text };
      if (running.current) return true;
      running.current = true;
      let saved = true;
      while (pending.current) {
        const { text: latest } = pending.current;
        pending.current = null;
        try {
          await saveApiKey(latest);
          saved = true;
          if (!pending.current) onSettled(null);
        } catch (failure) {
          saved = false;
          if (!pending.current) onSettled(failure);
        }
      }
      running.current = false;
      return saved;
    },
    [onSettled],
  );
}

/**
 * Calls `reread` when the window comes back after the user was away from it since the last read
 * began (to unlock the keyring, say). Focus lost while a read runs does not count: that is the
 * store's own unlock prompt, and reading again when it closes would only open it again.
 */
function useRereadOnReturn(reread: () => void, state: { current: { reading: number } }) {
  useEffect(() => {
    let away = false;
    const leave = () => {
      if (state.current.reading === 0) away = true;
    };
    const come = () => {
      if (!away) return;
      away = false;
      reread();
    };
    window.addEventListener("blur", leave);
    window.addEventListener("focus", come);
    return () => {
      window.removeEventListener("blur", leave);
      window.removeEventListener("focus", come);
    };
  }, [reread, state]);
}

/**
 * The key's life: read from the credential store at start-up (and again while that read fails,
 * until a key is typed), saved on every change, settled KEY_CHECK_DELAY_MS after it stops
 * changing and checked with the service then and every KEY_RECHECK_INTERVAL_MS.
 */
export function useApiKey(): ApiKeyState {
  const [apiKey, setKey] = useState("");
  const [known, setKnown] = useState(false);
  const [keyRejected, setKeyRejected] = useState(false);
  const [readFailure, setReadFailure] = useState<KeyStoreFailure | null>(null);
  const [saveFailure, setSaveFailure] = useState<KeyStoreFailure | null>(null);
  const [settledKey, setSettledKey] = useState("");
  const fromStore = useRef(false);
  const check = useLatestRequest();
  const read = useLatestRequest();
  // reading: reads under way, superseded ones included (one may still show the unlock prompt).
  const reread = useRef({ unread: false, typed: false, reading: 0 });

  const onSaved = useCallback((failure: unknown | null) => {
    if (failure !== null) {
      setSaveFailure(keyStoreFailure(failure));
      return;
    }
    // The store works and holds the key as typed: an earlier read failure no longer stands.
    setSaveFailure(null);
    setReadFailure(null);
    reread.current.unread = false;
  }, []);
  const save = useKeySaver(onSaved);

  const readStoredKey = useCallback(() => {
    const isLatest = read.begin();
    const state = reread.current;
    state.reading += 1;
    loadApiKey().then(
      (stored) => {
        state.reading -= 1;
        if (!isLatest()) return;
        state.unread = false;
        setReadFailure(null);
        fromStore.current = true;
        setKey(typeof stored === "string" ? stored : "");
        setKnown(true);
      },
      (failure) => {
        state.reading -= 1;
        if (!isLatest()) return;
        state.unread = true;
        setReadFailure(keyStoreFailure(failure));
      },
    );
  }, [read]);

  const loadStoredKey = useCallback(() => {
    const legacy = readStored(LEGACY_API_KEY);
    if (legacy !== undefined && legacy !== "") {
      fromStore.current = true;
      setKey(legacy);
      setKnown(true);
      void save(legacy).then((saved) => {
        if (saved) removeStored(LEGACY_API_KEY);
      });
      return;
    }
    readStoredKey();
  }, [save, readStoredKey]);

  // Also while a read is under way: one that the store never answers must not hold the key back
  // (the native side gives the older read up for the newer one).
  const rereadStoredKey = useCallback(() => {
    const { unread, typed, reading } = reread.current;
    if ((unread || reading > 0) && !typed) readStoredKey();
  }, [readStoredKey]);

  useRereadOnReturn(rereadStoredKey, reread);

  const trimmedKey = apiKey.trim();

  useEffect(() => {
    if (!known) return undefined;
    const startUp = fromStore.current;
    fromStore.current = false;
    if (trimmedKey === "") {
      setKeyRejected(false);
      return undefined;
    }
    const isLatest = check.begin();
    const checkKey = () => {
      getAccountPlan(trimmedKey).then(
        () => isLatest() && setKeyRejected(false),
        (failure) => isLatest() && isUnauthorized(failure) && setKeyRejected(true),
      );
    };
    if (startUp) setSettledKey(trimmedKey);
    const settle = window.setTimeout(() => {
      setSettledKey(trimmedKey);
      checkKey();
    }, KEY_CHECK_DELAY_MS);
    const hourly = window.setInterval(checkKey, KEY_RECHECK_INTERVAL_MS);
    return () => {
      check.cancel();
      window.clearTimeout(settle);
      window.clearInterval(hourly);
    };
  }, [apiKey, known, trimmedKey, check]);

  const setApiKey = useCallback(
    (text: string) => {
      // A typed key is newer than whatever a read still under way would bring.
      reread.current.typed = true;
      read.cancel();
      setKey(text);
      setKnown(true);
      void save(text);
    },
    [save, read],
  );

  return {
    apiKey,
    trimmedKey,
    settledKey,
    known,
    keyRejected,
    readFailure,
    saveFailure,
    setApiKey,
    loadStoredKey,
    rereadStoredKey,
  };
}
