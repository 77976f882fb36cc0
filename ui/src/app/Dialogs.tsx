import { useCallback, useState } from "react";
import type { ApiKeyState } from "./useApiKey";

export interface DialogsState {
  settingsOpen: boolean;
  aboutOpen: boolean;
  openSettings(): void;
  openAbout(): void;
  closeSettings(): void;
  closeAbout(): void;
}

export function useDialogs(_key: ApiKeyState): DialogsState {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  return {
    settingsOpen,
    aboutOpen,
    openSettings: useCallback(() => setSettingsOpen(true), []),
    openAbout: useCallback(() => setAboutOpen(true), []),
    closeSettings: useCallback(() => setSettingsOpen(false), []),
    closeAbout: useCallback(() => setAboutOpen(false), []),
  };
}

interface DialogsProps {
  state: DialogsState;
  apiKey: ApiKeyState;
  version: string | null;
  language: string;
}

export function Dialogs(_props: DialogsProps) {
  return null;
}
