import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { getAppVersion, listenEvent, openLink } from "../bridge/native";
import { CreateTab } from "../create/CreateTab";
import { useCreateTab } from "../create/useCreateTab";
import { keyNotice } from "../frame/keyStore";
import { linksForLanguage } from "../frame/links";
import type { FrameModel } from "../frame/tabContract";
import { useFocusKeeper } from "../frame/useFocusKeeper";
import { useInputModality } from "../frame/useInputModality";
import { useLatest } from "../frame/useLatest";
import { ManageDialogs } from "../manage/ManageDialogs";
import { ManageTab } from "../manage/ManageTab";
import { useManageTab } from "../manage/useManageTab";
import { Dialogs, useDialogs } from "./Dialogs";
import { Header } from "./Header";
import { KeyNotice } from "./KeyNotice";
import { Tabs, type TabName } from "./Tabs";
import { useApiKey } from "./useApiKey";

export const PUBLISH_PROGRESS = "watermark://publish-progress";
export const EXPORT_PROGRESS = "watermark://selection-export-progress";
export const ANNOTATION_PROGRESS = "watermark://annotation-download-progress";

/** The root view: it owns the frame's state and both tabs' state, so nothing is lost on a tab switch. */
export function App() {
  const { i18n } = useTranslation();
  const [tab, setTab] = useState<TabName>("create");
  const [menuOpen, setMenuOpen] = useState(false);
  const [version, setVersion] = useState<string | null>(null);
  const key = useApiKey();
  useFocusKeeper();
  useInputModality();
  const dialogs = useDialogs(key);

  const language = i18n.language;
  const frame: FrameModel = useMemo(
    () => ({
      apiKey: key.apiKey,
      trimmedKey: key.trimmedKey,
      settledKey: key.settledKey,
      language,
      openSettings: dialogs.openSettings,
    }),
    [key.apiKey, key.trimmedKey, key.settledKey, language, dialogs.openSettings],
  );
  const create = useCreateTab(frame);
  const manage = useManageTab(frame, create.handover);

  const notice = keyNotice({
    known: key.known,
    keySet: key.trimmedKey !== "",
    keyRejected: key.keyRejected,
    readFailure: key.readFailure,
  });
  // Opening Settings reads a key that could not be read before (the keyring may be unlocked now).
  const { rereadStoredKey } = key;
  useEffect(() => {
    if (dialogs.settingsOpen) rereadStoredKey();
  }, [dialogs.settingsOpen, rereadStoredKey]);

  const handlers = useLatest({ create, manage, loadStoredKey: key.loadStoredKey });
  useEffect(() => {
    handlers.current.create.writeBackSettings();
    const subscriptions = [
      listenEvent(PUBLISH_PROGRESS, (event) => handlers.current.create.onPublishProgress(event.payload)),
      listenEvent(EXPORT_PROGRESS, (event) => handlers.current.manage.onExportProgress(event.payload)),
      listenEvent(ANNOTATION_PROGRESS, (event) => handlers.current.manage.onAnnotationProgress(event.payload)),
    ];
    for (const subscription of subscriptions) subscription.catch((failure) => console.error(failure));
    getAppVersion().then(setVersion, () => undefined);
    handlers.current.loadStoredKey();
  }, [handlers]);

  return (
    <main className="container">
      <Header
        menuOpen={menuOpen}
        setMenuOpen={setMenuOpen}
        onSettings={dialogs.openSettings}
        onAbout={dialogs.openAbout}
        onHelp={() => openLink(linksForLanguage(language).help)}
      />
      <Tabs tab={tab} onSelect={setTab} />
      <KeyNotice notice={notice} onSettings={dialogs.openSettings} />
      {tab === "create" ? <CreateTab model={create} /> : <ManageTab model={manage} />}
      <Dialogs state={dialogs} apiKey={key} version={version} language={language} />
      <ManageDialogs model={manage} />
    </main>
  );
}
