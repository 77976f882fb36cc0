import { useCallback, useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import { useTranslation } from "react-i18next";
import { invokeCommand, openPicker } from "../bridge/native";
import { PUBLIC_BASE_URL, SERVER_URL, STYLE_PREVIEW_URL } from "../frame/constants";
import { parentFolder } from "../frame/paths";
import { readStored, STORAGE_KEYS, writeStored } from "../frame/storage";
import type { CreateOps, FrameModel, ManageOps } from "../app/ops";
import { enabledExtensions, LOGO_FILTER, toggleFormat } from "./catalog";
import {
  buildPreset,
  canPublish,
  EMPTY_GALLERY_FORM,
  publishArguments,
  stylePreviewUrl,
  type GalleryForm,
} from "./publishRules";
import {
  loadPublishSettings,
  serializePublishSettings,
  type PublishSettings,
} from "./publishSettings";
import {
  applyPublishAnswer,
  applyPublishFailure,
  applyPublishProgress,
  beginPublish,
  IDLE_PUBLISH,
  type PublishResult,
  type PublishState,
} from "./publishProgress";
import { useCopyFlag } from "./useCopyFlag";
import { useSourceListing } from "./useSourceListing";
import { cutText } from "./watermarkText";

/** What a publish was started with: the hand-over records these, not the fields' later values. */
interface PublishedFrom {
  name: string;
  sourceFolder: string | null;
}

function useStoredSettings(placeholder: string) {
  const [settings, setSettings] = useState<PublishSettings>(() =>
    loadPublishSettings(readStored(STORAGE_KEYS.publishSettings), placeholder),
  );
  const json = serializePublishSettings(settings);
  const writeBack = useCallback(() => writeStored(STORAGE_KEYS.publishSettings, json), [json]);
  useEffect(writeBack, [writeBack]);
  return { settings, setSettings, writeBack };
}

export function useCreateTab(frame: FrameModel, manage: MutableRefObject<ManageOps>) {
  const { t } = useTranslation();
  const { settings, setSettings, writeBack } = useStoredSettings(t("watermark.textPlaceholder"));
  const [sourceFolder, setSourceFolder] = useState<string | null>(null);
  const [sourceStart, setSourceStart] = useState(() => readStored(STORAGE_KEYS.lastSourceDir));
  const [logoStart, setLogoStart] = useState(() => readStored(STORAGE_KEYS.lastLogoDir));
  const [gallery, setGallery] = useState<GalleryForm>(EMPTY_GALLERY_FORM);
  const [publish, setPublish] = useState<PublishState>(IDLE_PUBLISH);
  const copyFlag = useCopyFlag();
  const publishing = useRef(false);
  const publishedFrom = useRef<PublishedFrom>({ name: "", sourceFolder: null });

  const extensions = useMemo(() => enabledExtensions(settings.enabledFormats), [settings.enabledFormats]);
  const listing = useSourceListing(sourceFolder, extensions);
  const preset = useMemo(() => buildPreset(settings), [settings]);
  const running = publish.run.state === "running";
  const publishable = canPublish({
    sourceFolder,
    imageCount: listing.images.length,
    preset,
    galleryName: gallery.name,
    trimmedKey: frame.trimmedKey,
    running,
  });

  const changeSettings = useCallback(
    (change: Partial<PublishSettings>) => setSettings((old) => ({ ...old, ...change })),
    [setSettings],
  );
  const changeGallery = useCallback(
    (change: Partial<GalleryForm>) => setGallery((old) => ({ ...old, ...change })),
    [],
  );

  const resetPublishDisplay = copyFlag.reset;
  const clearListingError = listing.clearError;
  const pickSourceFolder = useCallback(async () => {
    if (publishing.current) return;
    const folder = await openPicker({ directory: true, defaultPath: sourceStart });
    if (folder === null || publishing.current) return;
    setSourceFolder(folder);
    setSourceStart(folder);
    writeStored(STORAGE_KEYS.lastSourceDir, folder);
    clearListingError();
    setPublish(IDLE_PUBLISH);
    resetPublishDisplay();
  }, [sourceStart, clearListingError, resetPublishDisplay]);

  const pickWatermarkLogo = useCallback(async () => {
    const path = await openPicker({ directory: false, defaultPath: logoStart, filters: [LOGO_FILTER] });
    if (path === null) return;
    const folder = parentFolder(path);
    changeSettings({ logoPath: path });
    setLogoStart(folder);
    writeStored(STORAGE_KEYS.lastLogoDir, folder);
  }, [logoStart, changeSettings]);

  const startPublish = () => {
    if (!publishable || publishing.current || preset === null || sourceFolder === null) return;
    publishing.current = true;
    publishedFrom.current = { name: gallery.name, sourceFolder };
    setPublish(beginPublish());
    copyFlag.reset();
    manage.current.resetSelectionView();
    const args = publishArguments(gallery, {
      serverUrl: SERVER_URL,
      publicBaseUrl: PUBLIC_BASE_URL,
      sourceFolder,
      extensions,
      preset,
      apiKey: frame.trimmedKey,
    });
    invokeCommand<PublishResult>("publish_gallery", args)
      .then(
        (result) => setPublish((state) => applyPublishAnswer(state, result, t)),
        (failure: unknown) => {
          setPublish((state) => applyPublishFailure(state, failure));
          void manage.current.refreshGalleries();
        },
      )
      .finally(() => {
        publishing.current = false;
      });
  };

  const onPublishProgress = useCallback(
    (payload: unknown) => setPublish((state) => applyPublishProgress(state, payload, t)),
    [t],
  );

  const { publishedGalleryId, publishedUrl, interrupted } = publish;
  useEffect(() => {
    if (publishedGalleryId === null || publishedUrl === null) return;
    const from = publishedFrom.current;
    manage.current.showPublishedGallery(publishedGalleryId, publishedUrl, from.name, from.sourceFolder);
  }, [publishedGalleryId, publishedUrl, manage]);

  useEffect(() => {
    const folder = publishedFrom.current.sourceFolder;
    if (interrupted !== null && folder !== null) manage.current.saveGallerySourceFolder(interrupted.galleryId, folder);
  }, [interrupted, manage]);

  const ops: CreateOps = {
    interruptedGalleryId: interrupted?.galleryId ?? null,
    clearInterruptedNotice: () => setPublish((state) => ({ ...state, interrupted: null })),
  };

  return {
    ops,
    writeBackSettings: writeBack,
    onPublishProgress,
    settings,
    setWatermarkText: (text: string) => changeSettings({ text: cutText(text) }),
    changeSettings,
    toggleFormat: (label: string) =>
      setSettings((old) => ({ ...old, enabledFormats: toggleFormat(old.enabledFormats, label) })),
    pickWatermarkLogo,
    sourceFolder,
    pickSourceFolder,
    images: listing.images,
    listingError: listing.error,
    gallery,
    changeGallery,
    stylePreviewHref: stylePreviewUrl(STYLE_PREVIEW_URL, gallery.style, frame.language),
    publish,
    running,
    canPublish: publishable,
    startPublish,
    copied: copyFlag.copied,
    copyGalleryLink: () => {
      if (publishedUrl !== null) copyFlag.copy(publishedUrl);
    },
  };
}

export type CreateTabModel = ReturnType<typeof useCreateTab>;
