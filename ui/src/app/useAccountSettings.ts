import { useCallback, useEffect, useRef, useState } from "react";
import { invokeCommand, openPicker } from "../bridge/native";
import { SERVER_URL } from "../frame/constants";
import { parentFolder } from "../frame/paths";
import { readStored, STORAGE_KEYS, writeStored } from "../frame/storage";

type RunState = "idle" | "running" | "done";

export interface LanguageOption {
  code: string;
  label: string;
}

interface AccountSettingsAnswer {
  email: string;
  notificationEmail: string;
  language: string;
  totalPhotoLimit?: number | null;
  totalPhotosUsed?: number;
}

export interface AccountSettings {
  accountEmail: string | null;
  notificationEmail: string;
  emailState: RunState;
  emailError: unknown | null;
  language: string;
  languageError: unknown | null;
  languageOptions: LanguageOption[];
  photoLimit: number | null;
  photosUsed: number;
  chosenLogo: string | null;
  logoState: RunState;
  logoAction: "upload" | "remove";
  logoError: unknown | null;
  setNotificationEmail(text: string): void;
  saveNotificationEmail(): void;
  changeNotificationLanguage(code: string): void;
  pickStudioLogo(): void;
  uploadStudioLogo(): void;
  removeStudioLogo(): void;
}

/**
 * The account part of the Settings dialog. Reads are made for the open dialog (and the key) and
 * dropped once it closes or the key changes; the user's own actions always apply their replies.
 */
export function useAccountSettings(open: boolean, apiKey: string, trimmedKey: string): AccountSettings {
  const [accountEmail, setAccountEmail] = useState<string | null>(null);
  const [notificationEmail, setNotificationEmailText] = useState("");
  const [emailState, setEmailState] = useState<RunState>("idle");
  const [emailError, setEmailError] = useState<unknown | null>(null);
  const [language, setLanguage] = useState("en");
  const [languageError, setLanguageError] = useState<unknown | null>(null);
  const [languageOptions, setLanguageOptions] = useState<LanguageOption[]>([]);
  const [photoLimit, setPhotoLimit] = useState<number | null>(null);
  const [photosUsed, setPhotosUsed] = useState(0);
  const [chosenLogo, setChosenLogo] = useState<string | null>(null);
  const [logoState, setLogoState] = useState<RunState>("idle");
  const [logoAction, setLogoAction] = useState<"upload" | "remove">("upload");
  const [logoError, setLogoError] = useState<unknown | null>(null);
  const logoFolder = useRef(readStored(STORAGE_KEYS.lastAccountLogoDir));

  useEffect(() => {
    if (!open || trimmedKey === "") return undefined;
    let current = true;
    invokeCommand<AccountSettingsAnswer>("get_account_settings", { serverUrl: SERVER_URL, apiKey: trimmedKey }).then(
      (answer) => {
        if (!current) return;
        setAccountEmail(answer.email);
        setNotificationEmailText(answer.notificationEmail);
        setEmailState("idle");
        setEmailError(null);
        setLanguage(answer.language);
        setLanguageError(null);
        setPhotoLimit(typeof answer.totalPhotoLimit === "number" ? answer.totalPhotoLimit : null);
        setPhotosUsed(answer.totalPhotosUsed ?? 0);
      },
      (failure) => current && setEmailError(failure),
    );
    return () => {
      current = false;
    };
    // Every change of the key text starts a new read; the trimmed form is what is sent.
  }, [open, apiKey, trimmedKey]);

  useEffect(() => {
    if (!open) return undefined;
    let current = true;
    invokeCommand<LanguageOption[]>("list_languages", { serverUrl: SERVER_URL }).then(
      (answer) => {
        if (current && Array.isArray(answer)) setLanguageOptions(answer);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [open]);

  const keySet = trimmedKey !== "";

  const setNotificationEmail = useCallback((text: string) => {
    setNotificationEmailText(text);
    setEmailState("idle");
  }, []);

  const saveNotificationEmail = () => {
    if (!keySet) return;
    setEmailState("running");
    setEmailError(null);
    invokeCommand<{ email: string; notificationEmail: string }>("update_notification_email", {
      serverUrl: SERVER_URL,
      apiKey: trimmedKey,
      notificationEmail,
    }).then(
      (answer) => {
        setAccountEmail(answer.email);
        setNotificationEmailText(answer.notificationEmail);
        setEmailState("done");
      },
      (failure) => {
        setEmailError(failure);
        setEmailState("done");
      },
    );
  };

  const changeNotificationLanguage = (code: string) => {
    const previous = language;
    setLanguage(code);
    setLanguageError(null);
    invokeCommand("update_language", { serverUrl: SERVER_URL, apiKey: trimmedKey, language: code }).catch(
      (failure) => {
        setLanguage(previous);
        setLanguageError(failure);
      },
    );
  };

  const pickStudioLogo = () => {
    openPicker({
      directory: false,
      defaultPath: logoFolder.current,
      filters: [{ name: "Logo", extensions: ["jpg", "jpeg", "png", "webp"] }],
    }).then(
      (path) => {
        if (path === null) return;
        setChosenLogo(path);
        setLogoState("idle");
        setLogoError(null);
        logoFolder.current = parentFolder(path);
        writeStored(STORAGE_KEYS.lastAccountLogoDir, logoFolder.current);
      },
      () => undefined,
    );
  };

  const runLogoAction = (action: "upload" | "remove", call: () => Promise<unknown>) => {
    setLogoAction(action);
    setLogoState("running");
    setLogoError(null);
    call().then(
      () => setLogoState("done"),
      (failure) => {
        setLogoError(failure);
        setLogoState("done");
      },
    );
  };

  const uploadStudioLogo = () => {
    if (chosenLogo === null || !keySet) return;
    runLogoAction("upload", () =>
      invokeCommand("upload_logo", { serverUrl: SERVER_URL, apiKey: trimmedKey, logoPath: chosenLogo }),
    );
  };

  const removeStudioLogo = () => {
    if (!keySet) return;
    runLogoAction("remove", () => invokeCommand("delete_account_logo", { serverUrl: SERVER_URL, apiKey: trimmedKey }));
  };

  return {
    accountEmail, notificationEmail, emailState, emailError, language, languageError, languageOptions,
    photoLimit, photosUsed, chosenLogo, logoState, logoAction, logoError,
    setNotificationEmail, saveNotificationEmail, changeNotificationLanguage, pickStudioLogo,
    uploadStudioLogo, removeStudioLogo,
  };
}
