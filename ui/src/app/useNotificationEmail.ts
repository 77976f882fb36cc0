import { useCallback, useState } from "react";
import { updateNotificationEmail } from "../bridge/commands";
import type { AccountSettingsAnswer } from "../bridge/replies";
import { useAction, type ActionRun } from "../frame/useAction";

export interface NotificationEmail {
  /** The account's own address, shown in the hint and the portal link. */
  accountEmail: string | null;
  text: string;
  save: ActionRun;
  setText(text: string): void;
  saveText(): void;
}

export interface NotificationEmailControl extends NotificationEmail {
  adopt(answer: AccountSettingsAnswer): void;
}

/** The notification address field: as read with the account, as typed, and its saving. */
export function useNotificationEmail(trimmedKey: string): NotificationEmailControl {
  const [accountEmail, setAccountEmail] = useState<string | null>(null);
  const [text, setEmailText] = useState("");
  const save = useAction();
  const { idle, reset } = save;

  const adopt = useCallback(
    (answer: AccountSettingsAnswer) => {
      setAccountEmail(answer.email);
      setEmailText(answer.notificationEmail);
      reset();
    },
    [reset],
  );

  const setText = useCallback(
    (typed: string) => {
      setEmailText(typed);
      idle();
    },
    [idle],
  );

  const saveText = () => {
    if (trimmedKey === "") return;
    save.run(
      () => updateNotificationEmail(trimmedKey, text),
      (answer) => {
        setAccountEmail(answer.email);
        setEmailText(answer.notificationEmail);
      },
    );
  };

  return { accountEmail, text, save, setText, saveText, adopt };
}
