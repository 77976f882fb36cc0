import { useCallback, useEffect, useRef, useState } from "react";
import { listLanguages, updateLanguage } from "../bridge/commands";
import type { LanguageOption } from "../bridge/replies";
import { useLatestRequest } from "../frame/useLatestRequest";
import { accept, adoptRead, choose, initialChoice, refuse } from "./languageChoice";

export interface NotificationLanguage {
  code: string;
  error: unknown | null;
  options: LanguageOption[];
  /** Changes each time an answer changes the code shown. */
  setBacks: number;
  change(code: string): void;
}

export interface NotificationLanguageControl extends NotificationLanguage {
  adopt(code: string): void;
}

/**
 * The language of the service's notifications: the choices are read while the dialog is open; a
 * change shows at once, and a refusal of the latest change shows the last accepted language.
 */
export function useNotificationLanguage(open: boolean, trimmedKey: string): NotificationLanguageControl {
  const [choice, setChoice] = useState(() => initialChoice("en"));
  const [options, setOptions] = useState<LanguageOption[]>([]);
  const changes = useRef(0);
  const request = useLatestRequest();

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

  const adopt = useCallback((read: string) => setChoice((current) => adoptRead(current, read)), []);

  const change = (next: string) => {
    const number = (changes.current += 1);
    setChoice((current) => choose(current, next, number));
    updateLanguage(trimmedKey, next).then(
      () => setChoice((current) => accept(current, next, number)),
      (failure) => setChoice((current) => refuse(current, number, failure)),
    );
  };

  return { code: choice.shown, error: choice.error, options, setBacks: choice.setBacks, change, adopt };
}
