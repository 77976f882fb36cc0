import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import { openCreate, PUBLISH_PROGRESS, publishButton, readyToPublish } from "./createFlow";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

/** Replaces the clipboard (the test origin is not a secure context) with one that records writes. */
async function recordClipboard(a: App, refuse = false): Promise<void> {
  await a.page.evaluate((refused) => {
    const written: string[] = [];
    Object.assign(window, { __written: written });
    Object.defineProperty(navigator, "clipboard", {
      configurable: true,
      value: {
        writeText: (text: string) => {
          if (refused) return Promise.reject(new Error("denied"));
          written.push(text);
          return Promise.resolve();
        },
      },
    });
  }, refuse);
}

async function published(a: App): Promise<void> {
  await readyToPublish(a);
  await publishButton(a).click();
  await a.emit(PUBLISH_PROGRESS, { status: "finished", galleryId: "g-1", url: "https://pub.test/g/tok" });
  await a.page.locator(".gallery-result").waitFor();
}

const copyButton = (a: App) => a.page.locator(".gallery-result button");

describe("copying the gallery link", () => {
  it("copies the link and turns the label back 1,500 ms after the first click", async () => {
    app = await openCreate({}, { fakeClock: true });
    await recordClipboard(app);
    await published(app);
    // From here on the page's time moves only when the test moves it.
    await app.page.clock.pauseAt((await app.page.evaluate(() => Date.now())) + 1000);
    await copyButton(app).click();
    await expect.poll(() => copyButton(app!).textContent()).toBe("Copied!");
    expect(await app.page.evaluate(() => (window as unknown as { __written: string[] }).__written)).toEqual([
      "https://pub.test/g/tok",
    ]);
    await app.page.clock.runFor(1000);
    await copyButton(app).click();
    await app.page.clock.runFor(499);
    expect(await copyButton(app).textContent()).toBe("Copied!");
    await app.page.clock.runFor(2);
    await expect.poll(() => copyButton(app!).textContent()).toBe("Copy");
  });

  it("leaves the label unchanged when the clipboard refuses", async () => {
    app = await openCreate();
    await recordClipboard(app, true);
    await published(app);
    await copyButton(app).click();
    await app.settled();
    expect(await copyButton(app).textContent()).toBe("Copy");
  });
});
