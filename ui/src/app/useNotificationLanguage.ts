import { useCallback, useEffect, useState } from "react";
import { listLanguages, updateLanguage } from "../bridge/commands";
import type { LanguageOption } from "../bridge/replies";
import { useLatestRequest } from "../frame/useLatestRequest";

export interface NotificationLanguage {
  code: string;
  error: unknown | null;
  options: LanguageOption[];
  change(code: string): void;
}

export interface NotificationLanguageControl extends NotificationLanguage {
  adopt(code: string): void;
}

/**
 * The language of the service's notifications: the choices are read while the dialog is open; a
 * change shows at once and is taken back if the service refuses it while it is the latest.
 */
export function useNotificationLanguage(open: boolean, trimmedKey: string): NotificationLanguageControl {
  const [code, setCode] = useState("en");
  const [error, setError] = useState<unknown | null>(null);
  const [options, setOptions] = useState<LanguageOption[]>([]);
  const request = useLatestRequest();
  const update = useLatestRequest();

  useEffect(() => {
    if (!open) return undefined;
    const isLatest = request.begin();
    listLanguages().then(
      (answer) => {
        if (isLatest() && Array.isArray(answer)) setOptions(answer);
      },
      () => undefined,
    );
    return request.cancel;
  }, [open, request]);

  const adopt = useCallback((read: string) => {
    setCode(read);
    setError(null);
  }, []);

  // Only the latest change may take itself back: an older failure must not undo a newer choice.
  const change = (next: string) => {
    const previous = code;
    const isLatest = update.begin();
    setCode(next);
    setError(null);
    updateLanguage(trimmedKey, next).catch((failure) => {
      if (!isLatest()) return;
      setCode(previous);
      setError(failure);
    });
  };

  return { code, error, options, change, adopt };
}
