import { useCallback, useEffect, useRef, useState } from "react";
import { getAccountPlan, loadApiKey, saveApiKey } from "../bridge/commands";
import { KEY_CHECK_DELAY_MS, KEY_RECHECK_INTERVAL_MS } from "../frame/constants";
import { isUnauthorized } from "../frame/errors";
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
  /** Whether the stored key has been read (until then no notice shows and no key call is made). */
  known: boolean;
  keyRejected: boolean;
  /** The last failure of reading or saving the key in the credential store. */
  storeError: unknown | null;
  setApiKey(text: string): void;
  /** Reads the stored key (moving a legacy local-storage key into the store); once, at start-up. */
  loadStoredKey(): void;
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
 * The key's life: read from the credential store once, saved on every change, settled
 * KEY_CHECK_DELAY_MS after it stops changing and checked with the service then and every
 * KEY_RECHECK_INTERVAL_MS.
 */
export function useApiKey(): ApiKeyState {
  const [apiKey, setKey] = useState("");
  const [known, setKnown] = useState(false);
  const [keyRejected, setKeyRejected] = useState(false);
  const [storeError, setStoreError] = useState<unknown | null>(null);
  const [settledKey, setSettledKey] = useState("");
  const fromStore = useRef(false);
  const check = useLatestRequest();
  const save = useKeySaver(setStoreError);

  const loadStoredKey = useCallback(() => {
    const legacy = readStored(LEGACY_API_KEY);
    const adopt = (key: string) => {
      fromStore.current = true;
      setKey(key);
      setKnown(true);
    };
    if (legacy !== undefined && legacy !== "") {
      adopt(legacy);
      void save(legacy).then((saved) => {
        if (saved) removeStored(LEGACY_API_KEY);
      });
      return;
    }
    loadApiKey().then(
      (stored) => adopt(typeof stored === "string" ? stored : ""),
      (failure) => {
        setStoreError(failure);
        adopt("");
      },
    );
  }, [save]);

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
      setKey(text);
      void save(text);
    },
    [save],
  );

  return { apiKey, trimmedKey, settledKey, known, keyRejected, storeError, setApiKey, loadStoredKey };
}
