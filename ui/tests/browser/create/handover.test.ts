import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import { FOLDER, openCreate, PUBLISH_PROGRESS, publishButton, readyToPublish } from "./createFlow";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const sourceFolders = (a: App) =>
  a.page.evaluate(() => JSON.parse(localStorage.getItem("quillmere:gallery-source-folders") ?? "{}") as Record<string, string>);

describe("hand-over to the Manage tab", () => {
  it("opens the published gallery with the name and folder of the click", async () => {
    app = await openCreate({ fetch_selections: { value: [] }, fetch_annotated_photos: { value: [] } });
    await readyToPublish(app, "Alice & Bob");
    await publishButton(app).click();
    await app.page.getByLabel("Gallery name").fill("Renamed meanwhile");
    await app.emit(PUBLISH_PROGRESS, { status: "finished", galleryId: "g-9", url: "https://pub.test/g/t9" });
    const fetched = async () => [...new Set((await app!.calls("fetch_selections")).map((call) => call.args.galleryId))];
    await expect.poll(fetched).toEqual(["g-9"]);
    expect(await sourceFolders(app)).toEqual({ "g-9": FOLDER });
    expect(await app.page.locator(".tab.active").textContent()).toBe("Create a gallery");
    await app.page.locator(".tab").nth(1).click();
    const manage = await app.page.locator("main").textContent();
    expect(manage).toContain("Alice & Bob");
    expect(manage).not.toContain("Renamed meanwhile");
  });

  it("records the source folder of an interrupted gallery", async () => {
    app = await openCreate();
    await readyToPublish(app);
    await publishButton(app).click();
    await app.emit(PUBLISH_PROGRESS, {
      status: "interrupted", galleryId: "g-5", galleryName: "Alice & Bob", uploaded: 0, total: 3, url: "https://pub.test/g/t5",
    });
    await expect.poll(() => sourceFolders(app!)).toEqual({ "g-5": FOLDER });
    expect(await app.calls("fetch_selections")).toEqual([]);
  });
});
