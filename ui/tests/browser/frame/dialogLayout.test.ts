import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import { openManage, openWithFolders, photo, summary } from "../manage/manageApp";
import { start } from "./session";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

/** Whether the element shows whole inside the visible area of its dialog box. */
function showsInBox(a: App, selector: string) {
  return a.page.locator(selector).evaluate((element) => {
    const box = element.closest(".modal")!.getBoundingClientRect();
    const own = element.getBoundingClientRect();
    return own.left >= box.left && own.right <= box.right && own.top >= box.top && own.bottom <= box.bottom;
  });
}

const LONG_NAME = "2024-06-01_wedding_alice_and_bob_ceremony_first_dance_edited_v3_for_print.jpg";

describe("dialog boxes show their whole content", () => {
  it("a long file name without spaces wraps inside the conflict dialog", async () => {
    app = await openManage([summary("a")], {
      storage: { "quillmere:gallery-source-folders": '{"a":"/src/a"}' },
      answers: {
        fetch_selections: { value: [photo(LONG_NAME)] },
        "plugin:dialog|open": { value: "/out" },
        precheck_export_conflicts: { value: [LONG_NAME] },
      },
    });
    await openWithFolders(app, "Gallery a");
    await app.page.locator("button.selection-action-button.primary").click();
    await app.page.locator(".modal p", { hasText: "_v3_for_print.jpg" }).waitFor();
    expect(await showsInBox(app, ".modal p >> nth=0")).toBe(true);
    expect(await app.page.locator(".modal").evaluate((box) => box.scrollWidth <= box.clientWidth)).toBe(true);
  });

  it("at 800×600 the outcome of a logo upload at the foot of Settings comes into view", async () => {
    app = await start({
      apiKey: "k",
      viewport: { width: 800, height: 600 },
      answers: { "plugin:dialog|open": { value: "/home/ana/logo.png" }, upload_logo: { hold: true } },
    });
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    await page.getByRole("button", { name: "Choose a logo (JPEG, PNG, or WebP)" }).click();
    await page.getByRole("button", { name: "Upload logo" }).click();
    await expect.poll(() => app!.heldCount("upload_logo")).toBe(1);
    await app.resolveHeld("upload_logo", null);
    await page.getByText("Logo uploaded!").waitFor();
    expect(await showsInBox(app, ".settings-modal .field:last-child .hint:last-child")).toBe(true);
  });

  it("at 800×500 a refused language change comes into view under the list", async () => {
    app = await start({
      apiKey: "k",
      viewport: { width: 800, height: 500 },
      answers: {
        list_languages: { value: [{ code: "en", label: "English" }, { code: "fr", label: "Français" }] },
        update_language: { failure: { code: "languageUpdateFailed", detail: "503" } },
      },
    });
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    const select = page.locator("#settings-language");
    await expect.poll(() => select.isEnabled()).toBe(true);
    // The list at the box's lower edge: what appears under it is below the fold.
    expect(await select.evaluate((element) => {
      element.scrollIntoView({ block: "end" });
      return element.closest(".modal")!.scrollTop;
    })).toBeGreaterThan(0);
    await select.selectOption("fr");
    await page.getByText("Could not save your notification language (503)").waitFor();
    expect(await showsInBox(app, ".settings-modal .error")).toBe(true);
  });
});
