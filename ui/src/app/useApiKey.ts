import { useCallback, useEffect, useRef, useState } from "react";
import { invokeCommand } from "../bridge/native";
import { KEY_CHECK_DELAY_MS, KEY_RECHECK_INTERVAL_MS, SERVER_URL } from "../frame/constants";
import { isUnauthorized } from "../frame/errors";
import { LEGACY_API_KEY, readStored, removeStored } from "../frame/storage";

export interface ApiKeyState {
  /** The key as typed, untrimmed. */
  apiKey: string;
  trimmedKey: string;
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
          await invokeCommand("save_api_key", { apiKey: latest });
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
 * KEY_CHECK_DELAY_MS after it stops changing (reloading the gallery list when the settled key
 * changes) and checked with the service then and every KEY_RECHECK_INTERVAL_MS.
 */
export function useApiKey(refreshGalleries: () => void): ApiKeyState {
  const [apiKey, setKey] = useState("");
  const [known, setKnown] = useState(false);
  const [keyRejected, setKeyRejected] = useState(false);
  const [storeError, setStoreError] = useState<unknown | null>(null);
  const settledKey = useRef("");
  const fromStore = useRef(false);
  const refresh = useRef(refreshGalleries);
  refresh.current = refreshGalleries;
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
    invokeCommand<string | null>("load_api_key").then(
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
    let current = true;
    const check = () => {
      invokeCommand("get_account_plan", { serverUrl: SERVER_URL, apiKey: trimmedKey }).then(
        () => current && setKeyRejected(false),
        (failure) => current && isUnauthorized(failure) && setKeyRejected(true),
      );
    };
    if (startUp) {
      settledKey.current = trimmedKey;
      refresh.current();
    }
    const settle = window.setTimeout(() => {
      if (trimmedKey !== settledKey.current) {
        settledKey.current = trimmedKey;
        refresh.current();
      }
      check();
    }, KEY_CHECK_DELAY_MS);
    const hourly = window.setInterval(check, KEY_RECHECK_INTERVAL_MS);
    return () => {
      current = false;
      window.clearTimeout(settle);
      window.clearInterval(hourly);
    };
  }, [apiKey, known, trimmedKey]);

  const setApiKey = useCallback(
    (text: string) => {
      setKey(text);
      void save(text);
    },
    [save],
  );

  return { apiKey, trimmedKey, known, keyRejected, storeError, setApiKey, loadStoredKey };
}
