import { useCallback, useState } from "react";
import { LICENSES_PAGE } from "../frame/constants";
import { useLatestRequest } from "../frame/useLatestRequest";
import { AboutDialog } from "./AboutDialog";
import { LicensesDialog, type LicensesState } from "./LicensesDialog";
import { SettingsDialog } from "./SettingsDialog";
import { useAccountSettings, type AccountSettings } from "./useAccountSettings";
import type { ApiKeyState } from "./useApiKey";

export interface DialogsState {
  settingsOpen: boolean;
  aboutOpen: boolean;
  licenses: LicensesState;
  account: AccountSettings;
  openSettings(): void;
  openAbout(): void;
  closeSettings(): void;
  closeAbout(): void;
  openLicenses(): void;
  closeLicenses(): void;
}

/** Settings, About and Licenses: which is open, the account state and the licence page fetch. */
export function useDialogs(key: ApiKeyState): DialogsState {
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [licenses, setLicenses] = useState<LicensesState>({ kind: "none" });
  const licencesFetch = useLatestRequest();
  const account = useAccountSettings(settingsOpen, key.apiKey, key.trimmedKey);

  const openLicenses = useCallback(() => {
    const isLatest = licencesFetch.begin();
    setAboutOpen(false);
    setLicenses({ kind: "loading" });
    const apply = (state: LicensesState) => {
      if (isLatest()) setLicenses(state);
    };
    fetch(LICENSES_PAGE)
      .then((response) => {
        if (!response.ok) throw new Error(`${LICENSES_PAGE}: HTTP ${response.status}`);
        return response.text();
      })
      .then(
        (html) => apply({ kind: "page", html }),
        (failure) => {
          console.error(failure);
          apply({ kind: "failed" });
        },
      );
  }, [licencesFetch]);

  return {
    settingsOpen,
    aboutOpen,
    licenses,
    account,
    openSettings: useCallback(() => setSettingsOpen(true), []),
    openAbout: useCallback(() => setAboutOpen(true), []),
    closeSettings: useCallback(() => setSettingsOpen(false), []),
    closeAbout: useCallback(() => setAboutOpen(false), []),
    openLicenses,
    closeLicenses: useCallback(() => {
      licencesFetch.cancel();
      setLicenses({ kind: "none" });
    }, [licencesFetch]),
  };
}

interface DialogsProps {
  state: DialogsState;
  apiKey: ApiKeyState;
  version: string | null;
  language: string;
}

export function Dialogs({ state, apiKey, version, language }: DialogsProps) {
  return (
    <>
      {state.settingsOpen && <SettingsDialog apiKey={apiKey} account={state.account} onClose={state.closeSettings} />}
      {state.aboutOpen && (
        <AboutDialog version={version} language={language} onClose={state.closeAbout} onLicenses={state.openLicenses} />
      )}
      {state.licenses.kind !== "none" && <LicensesDialog state={state.licenses} onClose={state.closeLicenses} />}
    </>
  );
}
