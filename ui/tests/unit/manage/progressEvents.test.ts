import { describe, expect, it } from "vitest";
import { textsIn } from "../../../src/i18n";
import { idleTask, startTask } from "../../../src/frame/taskProgress";
import { nextTransferRun, transferLogLine } from "../../../src/manage/progressEvents";

const { t } = textsIn("en");

describe("transfer progress events", () => {
  const running = { ...startTask(4), progress: { done: 1, total: 4 } };
  const missing = { code: "sourcePhotoMissing", fileName: "b.jpg" };
  it.each<[unknown, { state: string; done: number; total: number }, string | null, string | null]>([
    [{ status: "started", total: 6 }, { state: "running", done: 0, total: 6 }, null, null],
    [{ status: "fileDone", fileName: "a.jpg", index: 2, total: 4 }, { state: "running", done: 2, total: 4 }, "✓ a.jpg", "✓ a.jpg"],
    [
      { status: "fileFailed", fileName: "b.jpg", index: 3, total: 4, error: missing },
      { state: "running", done: 3, total: 4 },
      "✗ b.jpg — Photo not found in the source folder: b.jpg",
      "✗ b.jpg — Photo not found in the source folder: b.jpg",
    ],
    [
      { status: "fileSkipped", fileName: "c.jpg", index: 4, total: 4 },
      { state: "running", done: 4, total: 4 },
      "○ c.jpg — skipped (kept the existing file)",
      "○ c.jpg — skipped (kept the existing file)",
    ],
    [{ status: "sidecarDone", fileName: "a.comment.txt" }, { state: "running", done: 1, total: 4 }, "✓ a.comment.txt", "✓ a.comment.txt"],
    [
      { status: "sidecarFailed", fileName: "a.comment.txt", error: "disk full" },
      { state: "running", done: 1, total: 4 },
      "✗ a.comment.txt — Unexpected error: disk full",
      "✗ a.comment.txt — Unexpected error: disk full",
    ],
    [
      { status: "finished", succeeded: 2, failed: 1, skipped: 1 },
      { state: "done", done: 1, total: 4 },
      "Done: 2 photos exported (not counting sidecars), 1 failed, 1 skipped.",
      "Done: 2 annotation files downloaded, 1 failed, 1 skipped.",
    ],
    [{ status: "paused" }, { state: "running", done: 1, total: 4 }, null, null],
    [null, { state: "running", done: 1, total: 4 }, null, null],
  ])("%j", (payload, run, exportLine, downloadLine) => {
    const next = nextTransferRun(running, payload);
    expect({ state: next.state, ...next.progress }).toEqual(run);
    expect(transferLogLine("export", payload, t)).toBe(exportLine);
    expect(transferLogLine("download", payload, t)).toBe(downloadLine);
  });

  it("moves a reset run by the events of a job still under way and ends it done", () => {
    const moved = nextTransferRun(idleTask, { status: "fileDone", fileName: "a.jpg", index: 2, total: 3 });
    expect(moved.progress).toEqual({ done: 2, total: 3 });
    expect(nextTransferRun(moved, { status: "finished", succeeded: 3, failed: 0, skipped: 0 }).state).toBe("done");
  });
});
