import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { openPicker } from "../bridge/native";
import { PUBLIC_BASE_URL, STYLE_PREVIEW_URL } from "../frame/constants";
import { parentFolder } from "../frame/paths";
import { readStored, STORAGE_KEYS, writeStored } from "../frame/storage";
import type { FrameModel } from "../frame/tabContract";
import { isRunning } from "../frame/taskProgress";
import { enabledExtensions, LOGO_FILTER, toggleFormat } from "./catalog";
import { buildPreset, canPublish, EMPTY_GALLERY_FORM, stylePreviewUrl, type GalleryForm } from "./publishRules";
import {
  loadPublishSettings,
  serializePublishSettings,
  type PublishSettings,
} from "./publishSettings";
import { useCopyFlag } from "./useCopyFlag";
import { usePublishRun } from "./usePublishRun";
import { useSourceListing } from "./useSourceListing";
import { cutText } from "./watermarkText";

function useStoredSettings(placeholder: string) {
  const [settings, setSettings] = useState<PublishSettings>(() =>
    loadPublishSettings(readStored(STORAGE_KEYS.publishSettings), placeholder),
  );
  const json = serializePublishSettings(settings);
  const writeBack = useCallback(() => writeStored(STORAGE_KEYS.publishSettings, json), [json]);
  useEffect(writeBack, [writeBack]);
  return { settings, setSettings, writeBack };
}

export function useCreateTab(frame: FrameModel) {
  const { t } = useTranslation();
  const { settings, setSettings, writeBack } = useStoredSettings(t("watermark.textPlaceholder"));
  const [sourceFolder, setSourceFolder] = useState<string | null>(null);
  const [sourceStart, setSourceStart] = useState(() => readStored(STORAGE_KEYS.lastSourceDir));
  const [logoStart, setLogoStart] = useState(() => readStored(STORAGE_KEYS.lastLogoDir));
  const [gallery, setGallery] = useState<GalleryForm>(EMPTY_GALLERY_FORM);
  const copyFlag = useCopyFlag();
  const publishRun = usePublishRun(frame.trimmedKey, t, copyFlag.reset);
  const publish = publishRun.state;

  const extensions = useMemo(() => enabledExtensions(settings.enabledFormats), [settings.enabledFormats]);
  const listing = useSourceListing(sourceFolder, extensions);
  const preset = useMemo(() => buildPreset(settings), [settings]);
  const running = isRunning(publish.run);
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
  const { isPublishing, clear: clearPublish } = publishRun;
  const pickSourceFolder = async () => {
    if (isPublishing()) return;
    const folder = await openPicker({ directory: true, defaultPath: sourceStart });
    if (folder === null || isPublishing()) return;
    setSourceFolder(folder);
    setSourceStart(folder);
    writeStored(STORAGE_KEYS.lastSourceDir, folder);
    clearListingError();
    clearPublish();
    resetPublishDisplay();
  };

  const pickWatermarkLogo = useCallback(async () => {
    const path = await openPicker({ directory: false, defaultPath: logoStart, filters: [LOGO_FILTER] });
    if (path === null) return;
    const folder = parentFolder(path);
    changeSettings({ logoPath: path });
    setLogoStart(folder);
    writeStored(STORAGE_KEYS.lastLogoDir, folder);
  }, [logoStart, changeSettings]);

  const startPublish = () => {
    if (!publishable || preset === null || sourceFolder === null) return;
    publishRun.start(gallery, { publicBaseUrl: PUBLIC_BASE_URL, sourceFolder, extensions, preset });
  };

  const { publishedUrl } = publish;
  return {
    handover: publishRun.handover,
    writeBackSettings: writeBack,
    onPublishProgress: publishRun.onProgress,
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
