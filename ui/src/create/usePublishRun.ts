import { useCallback, useMemo, useRef, useState } from "react";
import { publishGallery } from "../bridge/commands";
import type { PublishedFrom, PublishHandover } from "../frame/tabContract";
import {
  applyPublishAnswer,
  applyPublishFailure,
  applyPublishProgress,
  beginPublish,
  IDLE_PUBLISH,
  type PublishState,
  type Translate,
} from "./publishProgress";
import { publishArguments, type GalleryForm, type PublishSource } from "./publishRules";

export interface PublishRun {
  state: PublishState;
  handover: PublishHandover;
  /** From the start until the command has answered. */
  isPublishing(): boolean;
  start(form: GalleryForm, source: PublishSource): void;
  clear(): void;
  onProgress(payload: unknown): void;
}

/** The running publish: one at a time, its progress events and answer, and what it was started with. */
export function usePublishRun(trimmedKey: string, t: Translate, onStart: () => void): PublishRun {
  const [state, setState] = useState<PublishState>(IDLE_PUBLISH);
  const [started, setStarted] = useState<PublishedFrom | null>(null);
  const publishing = useRef(false);

  const start = (form: GalleryForm, source: PublishSource) => {
    if (publishing.current) return;
    publishing.current = true;
    setStarted({ name: form.name, sourceFolder: source.sourceFolder });
    setState(beginPublish());
    onStart();
    publishGallery(trimmedKey, publishArguments(form, source))
      .then(
        (result) => setState((now) => applyPublishAnswer(now, result, t)),
        (failure: unknown) => setState((now) => applyPublishFailure(now, failure)),
      )
      .finally(() => {
        publishing.current = false;
      });
  };

  const onProgress = useCallback(
    (payload: unknown) => setState((now) => applyPublishProgress(now, payload, t)),
    [t],
  );

  const clearInterruptedNotice = useCallback(() => setState((now) => ({ ...now, interrupted: null })), []);
  const { run, publishedGalleryId, publishedUrl, interrupted } = state;
  const handover = useMemo(
    () => ({ started, failure: run.error, publishedGalleryId, publishedUrl, interrupted, clearInterruptedNotice }),
    [started, run.error, publishedGalleryId, publishedUrl, interrupted, clearInterruptedNotice],
  );

  return {
    state,
    handover,
    isPublishing: () => publishing.current,
    start,
    clear: () => setState(IDLE_PUBLISH),
    onProgress,
  };
}
