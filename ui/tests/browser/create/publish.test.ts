import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import { FOLDER, logLines, pickFolderButton, openCreate, PUBLISH_PROGRESS, publishButton, readyToPublish } from "./createFlow";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const card = (a: App) => a.page.locator(".card").last();

describe("publishing", () => {
  it("sends the form, follows the progress events and shows the link", async () => {
    app = await openCreate();
    await readyToPublish(app);
    await app.page.getByLabel("Subtitle").fill("   ");
    await publishButton(app).click();
    await expect.poll(() => publishButton(app!).textContent()).toBe("Publishing…");
    const [call] = await app.calls("publish_gallery");
    expect(call.args).toMatchObject({
      name: "Alice & Bob",
      subtitle: null,
      date: null,
      clientReference: null,
      targetSelectionCount: null,
      style: "aurore",
      sourceFolder: FOLDER,
      extensions: ["jpg", "jpeg", "png", "webp", "tiff", "tif"],
      apiKey: "key-1",
      preset: { content: { kind: "text", text: "© Your Name" }, position: "bottomRight", opacity: 0.7, scale: 0.2, margin: 0.03, maxDimension: 1600 },
    });
    expect(await card(app).locator(".progress").count()).toBe(0);

    await app.emit(PUBLISH_PROGRESS, { status: "started", total: 2 });
    await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: "p1.jpg", index: 1, total: 2 });
    await expect.poll(() => card(app!).locator(".progress span").textContent()).toBe("1/2");
    await app.emit(PUBLISH_PROGRESS, { status: "uploadRetrying", fileName: "p2.jpg", attempt: 2, attempts: 3 });
    await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: "p2.jpg", index: 2, total: 2 });
    await app.emit(PUBLISH_PROGRESS, { status: "finished", galleryId: "g-1", url: "https://pub.test/g/tok" });
    await expect.poll(() => card(app!).locator(".gallery-result").textContent()).toBe(
      "Gallery link: https://pub.test/g/tok Copy",
    );
    expect(await logLines(app)).toEqual(["✓ p1.jpg", "Retrying p2.jpg (2/3)…", "✓ p2.jpg", "Gallery published!"]);
    expect(await publishButton(app).textContent()).not.toBe("Publishing…");
    await app.resolveHeld("publish_gallery", { galleryId: "g-1", url: "https://pub.test/g/tok" });
    expect(await logLines(app)).toHaveLength(4);
  });

  it("at 800×600 a started run brings the progress bar and the log into view", async () => {
    app = await openCreate({}, { viewport: { width: 800, height: 600 } });
    await readyToPublish(app);
    await publishButton(app).click();
    await app.emit(PUBLISH_PROGRESS, { status: "started", total: 12 });
    for (let index = 1; index <= 12; index += 1) {
      await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: `p${index}.jpg`, index, total: 12 });
    }
    await expect.poll(() => card(app!).locator(".progress span").textContent()).toBe("12/12");
    const inView = (selector: string) =>
      card(app!).locator(selector).evaluate((element) => {
        const box = element.getBoundingClientRect();
        return box.top >= 0 && box.bottom <= window.innerHeight;
      });
    expect(await inView(".progress")).toBe(true);
    expect(await inView(".log")).toBe(true);
  });

  it("at 800×600 leaves the page where the user scrolled it during a run, also when the link appears", async () => {
    app = await openCreate({}, { viewport: { width: 800, height: 600 } });
    await readyToPublish(app);
    await publishButton(app).click();
    await app.emit(PUBLISH_PROGRESS, { status: "started", total: 12 });
    await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: "p1.jpg", index: 1, total: 12 });
    await expect.poll(() => card(app!).locator(".progress span").textContent()).toBe("1/12");
    const frames = () => app!.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await frames();
    expect(await app.page.evaluate(() => window.scrollY)).toBeGreaterThan(0);
    await app.page.evaluate(() => window.scrollTo(0, 0));
    await frames();
    for (let index = 2; index <= 12; index += 1) {
      await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: `p${index}.jpg`, index, total: 12 });
      await frames();
    }
    await app.emit(PUBLISH_PROGRESS, { status: "finished", galleryId: "g-1", url: "https://pub.test/g/tok" });
    await card(app).locator(".gallery-result").waitFor();
    await frames();
    expect(await app.page.evaluate(() => window.scrollY)).toBe(0);
  });

  it("shows the notice with the counts, then the error, when interrupted", async () => {
    app = await openCreate();
    await readyToPublish(app);
    await publishButton(app).click();
    await app.emit(PUBLISH_PROGRESS, { status: "started", total: 10 });
    for (const index of [1, 2, 3]) {
      await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: `p${index}.jpg`, index, total: 10 });
    }
    await app.emit(PUBLISH_PROGRESS, {
      status: "interrupted", galleryId: "g-2", galleryName: "Alice & Bob", uploaded: 3, total: 10, url: "https://pub.test/g/t2",
    });
    await app.rejectHeld("publish_gallery", { code: "photoUploadFailed", fileName: "p4.jpg", detail: "HTTP 413" });
    await expect.poll(() => card(app!).locator("p.error").textContent()).toBe("Failed to upload p4.jpg (HTTP 413)");
    const notice = card(app).locator(".warning[role=alert]");
    expect(await notice.textContent()).toContain("3 of 10 photos sent");
    expect(await card(app).locator(".progress span").textContent()).toBe("3/10");
    expect(await logLines(app)).toEqual(["✓ p1.jpg", "✓ p2.jpg", "✓ p3.jpg"]);
    expect(await card(app).locator(".gallery-result").count()).toBe(0);
    const order = await card(app).evaluate((el) => [...el.children].map((child) => child.className));
    expect(order).toEqual(["primary", "progress", "error", "warning", "log"]);
    await expect.poll(async () => (await app!.calls("list_galleries")).length).toBeGreaterThan(0);
  });

  it("shows only the error when the gallery is refused at creation", async () => {
    app = await openCreate({ publish_gallery: { failure: { code: "galleryLimitReached" } } });
    await readyToPublish(app);
    const before = (await app.calls("list_galleries")).length;
    await publishButton(app).click();
    await expect.poll(() => card(app!).locator("p.error").textContent()).toContain("gallery limit");
    expect(await card(app).evaluate((el) => el.children.length)).toBe(2);
    await expect.poll(async () => (await app!.calls("list_galleries")).length).toBe(before + 1);
    expect(await publishButton(app).isEnabled()).toBe(true);
  });

  it("ends the run from the answer when no finished event came", async () => {
    app = await openCreate();
    await readyToPublish(app);
    await publishButton(app).click();
    await app.resolveHeld("publish_gallery", { galleryId: "g-3", url: "https://pub.test/g/t3" });
    await expect.poll(() => card(app!).locator(".gallery-result a").textContent()).toBe("https://pub.test/g/t3");
    expect(await publishButton(app).textContent()).not.toBe("Publishing…");
  });

  it("starts one publish from a double click and locks the folder picker meanwhile", async () => {
    app = await openCreate();
    await readyToPublish(app);
    await publishButton(app).dblclick();
    await expect.poll(() => publishButton(app!).textContent()).toBe("Publishing…");
    expect(await app.calls("publish_gallery")).toHaveLength(1);
    expect(await pickFolderButton(app).isDisabled()).toBe(true);
  });

  it("clears the result, log and bar when a folder is chosen after a publish", async () => {
    app = await openCreate();
    await readyToPublish(app);
    await publishButton(app).click();
    await app.emit(PUBLISH_PROGRESS, { status: "started", total: 1 });
    await app.emit(PUBLISH_PROGRESS, { status: "photoUploaded", fileName: "p1.jpg", index: 1, total: 1 });
    await app.emit(PUBLISH_PROGRESS, { status: "finished", galleryId: "g-4", url: "https://pub.test/g/t4" });
    await app.resolveHeld("publish_gallery", { galleryId: "g-4", url: "https://pub.test/g/t4" });
    await card(app).locator(".gallery-result").waitFor();
    await pickFolderButton(app).click();
    await expect.poll(() => card(app!).evaluate((el) => el.children.length)).toBe(1);
  });
});
