import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import {
  DOWNLOAD_CHANNEL,
  EXPORT_CHANNEL,
  en,
  gone,
  hasText,
  openManage,
  openRow,
  openWithFolders,
  photo,
  shows,
  summary,
} from "./manageApp";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const FOLDERS = { "quillmere:gallery-source-folders": '{"a":"/src/a","b":"/src/b"}' };
const FIVE = ["1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"].map((n) => photo(n));

function exportButton(a: App) {
  return a.page.locator("button.selection-action-button.primary");
}
function dialog(a: App) {
  return a.page.locator(".modal");
}
async function answer(a: App, choice: "Cancel" | "Skip" | "Overwrite") {
  await dialog(a).getByRole("button", { name: choice }).click();
}

describe("export", () => {
  it("starts at once when the precheck finds no names, with the parsed extensions and the trimmed key", async () => {
    app = await openManage([summary("a")], {
      apiKey: "  key-1 \n",
      storage: { ...FOLDERS, "quillmere:selection-additional-extensions": "CR2, .xmp,, ..NEF, cr2" },
      answers: {
        fetch_selections: { value: [photo("a.jpg", { text: "" })] },
        "plugin:dialog|open": { value: "/out" },
        precheck_export_conflicts: { value: [] },
        export_selected: { hold: true },
      },
    });
    await openWithFolders(app, "Gallery a");
    await shows(exportButton(app));
    await gone(app.page.getByLabel(en("selections.includeAnnotations")));
    await exportButton(app).evaluate((b: HTMLElement) => {
      b.click();
      b.click();
    });
    await expect.poll(() => app!.heldCount("export_selected")).toBe(1);
    expect(await dialog(app).count()).toBe(0);
    const [call] = await app.calls("export_selected");
    expect(call.args).toEqual({
      serverUrl: expect.any(String),
      galleryId: "a",
      apiKey: "key-1",
      sourceFolder: "/src/a",
      outputFolder: "/out",
      selections: [photo("a.jpg", { text: "" })],
      additionalExtensions: ["cr2", "xmp", "nef"],
      includeAnnotations: true,
      overwriteFileNames: [],
      skipFileNames: [],
    });
    expect(await app.calls("precheck_export_conflicts")).toHaveLength(1);
    await hasText(exportButton(app), en("selections.running"));
    expect(await exportButton(app).isDisabled()).toBe(true);
    expect(await app.page.evaluate(() => localStorage.getItem("quillmere:last-selection-output-dir"))).toBe("/out");
  });

  it("asks one name at a time: Cancel on the third of five sends nothing; Skip on every name skips them all", async () => {
    const names = FIVE.map((p) => p.fileName);
    app = await openManage([summary("a")], {
      storage: FOLDERS,
      answers: {
        fetch_selections: { value: FIVE },
        "plugin:dialog|open": { value: "/out" },
        precheck_export_conflicts: { value: names },
      },
    });
    await openWithFolders(app, "Gallery a");
    await exportButton(app).click();
    await hasText(dialog(app), '"1.jpg" already exists');
    await answer(app, "Overwrite");
    await answer(app, "Skip");
    await hasText(dialog(app), "File 3 of 5");
    await answer(app, "Cancel");
    await gone(dialog(app));
    expect(await app.calls("export_selected")).toEqual([]);
    expect(await app.page.locator(".progress").count()).toBe(0);
    expect(await exportButton(app).isDisabled()).toBe(false);

    await exportButton(app).click();
    for (const name of names) {
      await hasText(dialog(app), `"${name}"`);
      await answer(app, "Skip");
    }
    await expect.poll(async () => (await app!.calls("export_selected")).length).toBe(1);
    const [call] = await app.calls("export_selected");
    expect(call.args).toMatchObject({ overwriteFileNames: [], skipFileNames: names });
  });

  it("refuses the source folder written identically without a command; written differently the native job refuses it", async () => {
    app = await openManage([summary("a")], {
      storage: FOLDERS,
      answers: {
        fetch_selections: { value: [photo("a.jpg")] },
        "plugin:dialog|open": [{ value: "/src/a" }, { value: "/src/a/" }],
        precheck_export_conflicts: { value: ["a.jpg"] },
        export_selected: { failure: { code: "exportOutputSameAsSource" } },
      },
    });
    const sameFolder = "The output folder can't be the same as the photos' source folder.";
    await openWithFolders(app, "Gallery a");
    await exportButton(app).click();
    await hasText(app.page.locator(".card").nth(1), sameFolder);
    await shows(app.page.locator(".progress"));
    expect(await app.calls("precheck_export_conflicts")).toEqual([]);

    await app.page.getByRole("button", { name: en("selections.pickOutput") }).click();
    await hasText(app.page.locator(".card").nth(1), "/src/a/");
    await exportButton(app).click();
    await answer(app, "Overwrite");
    await expect.poll(async () => (await app!.calls("export_selected")).length).toBe(1);
    await hasText(app.page.locator(".card").nth(1), sameFolder);
  });

  it("keeps an export running when another gallery is opened: its lines reach the new view and its button stays busy", async () => {
    app = await openManage([summary("a"), summary("b")], {
      storage: FOLDERS,
      answers: {
        fetch_selections: { value: [photo("a.jpg"), photo("b.jpg")] },
        "plugin:dialog|open": { value: "/out" },
        precheck_export_conflicts: { value: [] },
        export_selected: { hold: true },
      },
    });
    const page = app.page;
    await openWithFolders(app, "Gallery a");
    await exportButton(app).click();
    await expect.poll(() => app!.heldCount("export_selected")).toBe(1);
    await app.emit(EXPORT_CHANNEL, { status: "started", total: 2 });
    await app.emit(EXPORT_CHANNEL, { status: "fileDone", fileName: "a.jpg", index: 1, total: 2 });
    await app.emit(EXPORT_CHANNEL, { status: "sidecarDone", fileName: "a.comment.txt" });
    await hasText(page.locator(".progress"), "1/2");

    await openWithFolders(app, "Gallery b");
    await gone(page.locator(".progress"));
    await gone(page.locator(".log"));
    expect(await exportButton(app).isDisabled()).toBe(true);
    await app.emit(EXPORT_CHANNEL, {
      status: "fileFailed",
      fileName: "b.jpg",
      index: 2,
      total: 2,
      error: { code: "sourcePhotoMissing", fileName: "b.jpg" },
    });
    await app.emit(EXPORT_CHANNEL, { status: "sidecarSkipped", fileName: "b.comment.txt" });
    await app.emit(EXPORT_CHANNEL, { status: "finished", succeeded: 1, failed: 1, skipped: 0 });
    await app.resolveHeld("export_selected", null);
    const log = page.locator(".log");
    await hasText(log, "Done: 1 photos exported (not counting sidecars), 1 failed, 0 skipped.");
    expect((await log.innerText()).split("\n")).toEqual([
      "✗ b.jpg — Photo not found in the source folder: b.jpg",
      "○ b.comment.txt — skipped (kept the existing file)",
      "Done: 1 photos exported (not counting sidecars), 1 failed, 0 skipped.",
    ]);
    await hasText(page.locator(".progress"), "2/2");
    await expect.poll(() => exportButton(app!).isDisabled()).toBe(false);
    await hasText(exportButton(app), en("selections.run"));
  });

  it("queues the download's questions behind the export's", async () => {
    app = await openManage([summary("a", { annotatedCount: 1 })], {
      storage: FOLDERS,
      answers: {
        fetch_selections: { value: [photo("a.jpg", { text: "hi" })] },
        fetch_annotated_photos: { value: [photo("a.jpg", { text: "hi" })] },
        "plugin:dialog|open": { value: "/out" },
        precheck_export_conflicts: { hold: true },
        precheck_annotation_conflicts: { hold: true },
      },
    });
    await openWithFolders(app, "Gallery a");
    await exportButton(app).click();
    await app.page.getByRole("button", { name: en("selections.downloadAnnotations") }).click();
    await app.resolveHeld("precheck_export_conflicts", ["a.jpg"]);
    await hasText(dialog(app), '"a.jpg"');
    await app.resolveHeld("precheck_annotation_conflicts", ["a.comment.txt"]);
    await hasText(dialog(app), "File 1 of 1");
    await answer(app, "Overwrite");
    await hasText(dialog(app), '"a.comment.txt"');
    await answer(app, "Skip");
    await expect.poll(async () => (await app!.calls("download_annotations")).length).toBe(1);
    expect((await app.calls("export_selected"))[0].args).toMatchObject({ overwriteFileNames: ["a.jpg"], skipFileNames: [] });
    expect((await app.calls("download_annotations"))[0].args).toMatchObject({ skipFileNames: ["a.comment.txt"] });
  });
});

describe("annotation download and loads", () => {
  it("reads Checking… until the annotated photos arrive, then downloads with progress", async () => {
    app = await openManage([summary("a", { annotatedCount: 2 })], {
      storage: FOLDERS,
      answers: {
        fetch_selections: { value: [] },
        fetch_annotated_photos: { hold: true },
        precheck_annotation_conflicts: { value: [] },
        download_annotations: { hold: true },
      },
    });
    const page = app.page;
    await openRow(app, "Gallery a");
    const download = page.locator("button.selection-action-button");
    await hasText(download, en("selections.checkingAnnotations"));
    expect(await download.isDisabled()).toBe(true);
    expect(await page.getByText(en("selections.nothingYet")).count()).toBe(0);
    const annotated = [photo("a.jpg", { hasDrawing: true }), photo("b.jpg", { text: "x" })];
    await app.resolveHeld("fetch_annotated_photos", annotated);
    await hasText(download, en("selections.downloadAnnotations"));
    await download.click();
    await expect.poll(() => app!.heldCount("download_annotations")).toBe(1);
    expect((await app.calls("download_annotations"))[0].args).toEqual({
      serverUrl: expect.any(String),
      galleryId: "a",
      apiKey: "key-1",
      sourceFolder: "/src/a",
      selections: annotated,
      overwriteFileNames: [],
      skipFileNames: [],
    });
    await hasText(page.locator(".progress"), "0/2");
    await app.emit(DOWNLOAD_CHANNEL, { status: "started", total: 3 });
    await app.emit(DOWNLOAD_CHANNEL, { status: "fileDone", fileName: "a.annotation-drawing.png", index: 1, total: 3 });
    await hasText(page.locator(".progress"), "1/3");
    await app.emit(DOWNLOAD_CHANNEL, { status: "finished", succeeded: 1, failed: 0, skipped: 0 });
    await hasText(page.locator(".log"), "Done: 1 annotation files downloaded, 0 failed, 0 skipped.");
  });

  it("drops answers for a gallery that is no longer shown and older answers for the same gallery", async () => {
    app = await openManage([summary("a"), summary("b")], {
      answers: { fetch_selections: { hold: true }, fetch_annotated_photos: { value: [] } },
    });
    const page = app.page;
    await openRow(app, "Gallery a");
    await openRow(app, "Gallery b");
    await openRow(app, "Gallery b");
    await app.resolveHeld("fetch_selections", [photo("from-a.jpg")]);
    await app.resolveHeld("fetch_selections", [photo("old-b.jpg")]);
    await app.settled();
    expect(await page.getByText(en("selections.nothingYet")).count()).toBe(0);
    expect(await exportButton(app).count()).toBe(0);
    await app.rejectHeld("fetch_selections", { code: "selectionsFetchFailed", detail: "down" });
    await hasText(page.locator(".card").nth(1), "Could not fetch selections (down)");
  });
});
