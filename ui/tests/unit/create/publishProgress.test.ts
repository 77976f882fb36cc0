import { describe, expect, it } from "vitest";
import {
  applyPublishAnswer,
  applyPublishFailure,
  applyPublishProgress,
  beginPublish,
  type PublishState,
} from "../../../src/create/publishProgress";

const t = (key: string, values?: Record<string, unknown>) => (values ? `${key} ${JSON.stringify(values)}` : key);

function run(events: unknown[], from: PublishState = beginPublish()): PublishState {
  return events.reduce<PublishState>((state, event) => applyPublishProgress(state, event, t), from);
}

describe("publish progress", () => {
  it("moves photo by photo to the published link", () => {
    const state = run([
      { status: "started", total: 2 },
      { status: "photoUploaded", fileName: "a.jpg", index: 1, total: 2 },
      { status: "uploadRetrying", fileName: "b.jpg", attempt: 2, attempts: 3 },
      { status: "photoUploaded", fileName: "b.jpg", index: 2, total: 2 },
      { status: "finished", galleryId: "g1", url: "https://pub/g/tok" },
    ]);
    expect(state.run.state).toBe("done");
    expect(state.run.progress).toEqual({ done: 2, total: 2 });
    expect(state.run.log).toEqual([
      'publish.logUploaded {"fileName":"a.jpg"}',
      'publish.logRetrying {"fileName":"b.jpg","attempt":2,"attempts":3}',
      'publish.logUploaded {"fileName":"b.jpg"}',
      "publish.logFinished",
    ]);
    expect([state.publishedGalleryId, state.publishedUrl]).toEqual(["g1", "https://pub/g/tok"]);
  });

  it("keeps the notice and the progress when interrupted, then the failure", () => {
    const interrupted = run([
      { status: "started", total: 10 },
      ...[1, 2, 3].map((index) => ({ status: "photoUploaded", fileName: `${index}.jpg`, index, total: 10 })),
      { status: "interrupted", galleryId: "g2", galleryName: "Alice", uploaded: 3, total: 10, url: "u" },
    ]);
    const failed = applyPublishFailure(interrupted, { code: "photoUploadFailed" });
    expect(failed.interrupted).toEqual({ galleryId: "g2", name: "Alice", uploaded: 3, total: 10, url: "u" });
    expect(failed.run).toMatchObject({ state: "done", progress: { done: 3, total: 10 }, error: { code: "photoUploadFailed" } });
    expect(failed.run.log).toHaveLength(3);
    expect(failed.publishedUrl).toBeNull();
  });

  it("ignores unknown payloads", () => {
    const start = beginPublish();
    expect(run([{ status: "paused" }, null, "finished"], start)).toBe(start);
  });

  it("ends a run from the answer only while no finished event has", () => {
    const answered = applyPublishAnswer(run([{ status: "started", total: 1 }]), { galleryId: "g3", url: "u3" }, t);
    expect(answered).toMatchObject({ publishedGalleryId: "g3", publishedUrl: "u3", run: { state: "done" } });
    const done = run([{ status: "finished", galleryId: "g4", url: "u4" }]);
    expect(applyPublishAnswer(done, { galleryId: "other", url: "other" }, t)).toBe(done);
  });
});
