import type { PublishResult } from "../bridge/replies";
import type { InterruptedPublish } from "../frame/tabContract";
import {
  appendTaskLog,
  failTask,
  finishTask,
  idleTask,
  setTaskProgress,
  startTask,
  type TaskProgress,
} from "../frame/taskProgress";

/** The publish run and what it produced. */
export interface PublishState {
  run: TaskProgress;
  publishedGalleryId: string | null;
  publishedUrl: string | null;
  interrupted: InterruptedPublish | null;
}

export type Translate = (key: string, values?: Record<string, unknown>) => string;

export const IDLE_PUBLISH: PublishState = {
  run: idleTask,
  publishedGalleryId: null,
  publishedUrl: null,
  interrupted: null,
};

/** The Publish click: running with no total yet, everything of the last run cleared. */
export function beginPublish(): PublishState {
  return { ...IDLE_PUBLISH, run: startTask(0) };
}

function finished(state: PublishState, result: PublishResult, t: Translate): PublishState {
  return {
    ...state,
    run: finishTask(state.run, t("publish.logFinished")),
    publishedGalleryId: result.galleryId,
    publishedUrl: result.url,
  };
}

type Payload = Record<string, unknown>;

/** One "watermark://publish-progress" payload applied to the state; unknown ones change nothing. */
export function applyPublishProgress(state: PublishState, payload: unknown, t: Translate): PublishState {
  if (typeof payload !== "object" || payload === null) return state;
  const p = payload as Payload;
  switch (p.status) {
    case "started":
      return { ...state, run: startTask(Number(p.total)) };
    case "photoUploaded":
      return {
        ...state,
        run: appendTaskLog(
          setTaskProgress(state.run, Number(p.index), Number(p.total)),
          t("publish.logUploaded", { fileName: p.fileName }),
        ),
      };
    case "uploadRetrying":
      return {
        ...state,
        run: appendTaskLog(
          state.run,
          t("publish.logRetrying", { fileName: p.fileName, attempt: p.attempt, attempts: p.attempts }),
        ),
      };
    case "interrupted":
      return {
        ...state,
        interrupted: {
          galleryId: String(p.galleryId),
          name: String(p.galleryName),
          uploaded: Number(p.uploaded),
          total: Number(p.total),
          url: String(p.url),
        },
      };
    case "finished":
      return finished(state, { galleryId: String(p.galleryId), url: String(p.url) }, t);
    default:
      return state;
  }
}

/** The command's answer ends a run that no `finished` event has ended. */
export function applyPublishAnswer(state: PublishState, result: PublishResult, t: Translate): PublishState {
  return state.run.state === "running" ? finished(state, result, t) : state;
}

export function applyPublishFailure(state: PublishState, failure: unknown): PublishState {
  return { ...state, run: failTask(state.run, failure) };
}
