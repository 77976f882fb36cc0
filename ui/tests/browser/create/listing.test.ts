import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import { FOLDER, images, openCreate, pickFolderButton } from "./createFlow";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const hint = (a: App) => a.page.locator(".card").first().locator("p.hint").last();

describe("source listing", () => {
  it("drops an answer that arrives after the format list changed", async () => {
    app = await openCreate({ list_images: { hold: true } });
    await pickFolderButton(app).click();
    await expect.poll(() => app!.heldCount("list_images")).toBe(1);
    await app.page.getByLabel("JPEG", { exact: true }).uncheck();
    await expect.poll(() => app!.heldCount("list_images")).toBe(2);
    await app.resolveHeld("list_images", images(5));
    await app.resolveHeld("list_images", images(2));
    await expect.poll(() => hint(app!).textContent()).toBe("2 images detected");
    const calls = await app.calls("list_images");
    expect(calls.map((call) => call.args)).toEqual([
      { folder: FOLDER, extensions: ["jpg", "jpeg", "png", "webp", "tiff", "tif"] },
      { folder: FOLDER, extensions: ["png", "webp", "tiff", "tif"] },
    ]);
  });

  it("shows a failure in place of the count, and a later answer clears it", async () => {
    app = await openCreate({
      list_images: [{ failure: { code: "notADirectory", path: FOLDER } }, { value: images(1) }],
    });
    await pickFolderButton(app).click();
    const error = app.page.locator(".card").first().locator("p.error");
    await expect.poll(() => error.textContent()).toBe(`${FOLDER} is not a valid folder`);
    await app.page.getByLabel("PNG", { exact: true }).uncheck();
    await expect.poll(() => hint(app!).textContent()).toBe("1 image detected");
    expect(await error.count()).toBe(0);
  });

  it("lists no format with an empty list and counts in the language's plural forms", async () => {
    app = await openCreate({ list_images: { value: [] } }, { storage: { "quillmere:lang": "fr" } });
    await pickFolderButton(app).click();
    await expect.poll(() => hint(app!).textContent()).toBe("0 image détectée");
    for (const label of ["JPEG", "PNG", "WEBP", "TIFF"]) await app.page.getByLabel(label, { exact: true }).uncheck();
    await expect.poll(async () => (await app!.calls("list_images")).at(-1)?.args.extensions).toEqual([]);
    expect(await app.page.locator("button.primary").isDisabled()).toBe(true);
  });
});
