import { useEffect, useState } from "react";
import { getAccountSettings } from "../bridge/commands";
import { useLatestRequest } from "../frame/useLatestRequest";
import { useNotificationEmail, type NotificationEmail } from "./useNotificationEmail";
import { useNotificationLanguage, type NotificationLanguage } from "./useNotificationLanguage";
import { useStudioLogo, type StudioLogo } from "./useStudioLogo";

export interface PhotoUsage {
  limit: number | null;
  used: number;
}

export interface AccountSettings {
  email: NotificationEmail;
  language: NotificationLanguage;
  logo: StudioLogo;
  usage: PhotoUsage;
}

/**
 * The account part of the Settings dialog. Reads are made for the open dialog (and the key) and
 * dropped once it closes or the key changes; the user's own actions always apply their replies.
 */
export function useAccountSettings(open: boolean, apiKey: string, trimmedKey: string): AccountSettings {
  const email = useNotificationEmail(trimmedKey);
  const language = useNotificationLanguage(open, trimmedKey);
  const logo = useStudioLogo(trimmedKey);
  const [usage, setUsage] = useState<PhotoUsage>({ limit: null, used: 0 });
  const read = useLatestRequest();
  const { adopt: adoptEmail, save: emailSave } = email;
  const { fail: failEmailRead } = emailSave;
  const { adopt: adoptLanguage } = language;

  useEffect(() => {
    if (!open || trimmedKey === "") return undefined;
    const isLatest = read.begin();
    getAccountSettings(trimmedKey).then(
      (answer) => {
        if (!isLatest()) return;
        adoptEmail(answer);
        adoptLanguage(answer.language);
        setUsage({
          limit: typeof answer.totalPhotoLimit === "number" ? answer.totalPhotoLimit : null,
          used: answer.totalPhotosUsed ?? 0,
        });
      },
      (failure) => isLatest() && failEmailRead(failure),
    );
    return read.cancel;
    // Every change of the key text starts a new read; the trimmed form is what is sent.
  }, [open, apiKey, trimmedKey, read, adoptEmail, adoptLanguage, failEmailRead]);

  return { email, language, logo, usage };
}
