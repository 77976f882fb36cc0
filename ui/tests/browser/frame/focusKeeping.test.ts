import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { App } from "../harness";
import { openManage, row, summary } from "../manage/manageApp";
import { start } from "./session";

/** The focused element's accessible label, id or text. */
function focused(page: Page) {
  return page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    if (!active || active === document.body) return "(page)";
    return active.getAttribute("aria-label") ?? (active.id ? `#${active.id}` : (active.textContent ?? "").trim());
  });
}

async function openSettings(app: App) {
  await app.page.getByRole("button", { name: "Menu" }).click();
  await app.page.getByRole("menuitem", { name: "Settings" }).click();
  await app.page.locator(".settings-modal").waitFor();
}

describe("the keyboard's place when the focused control goes away", () => {
  it("a Settings button that disables itself keeps Tab going on after it", async () => {
    const app = await start({
      apiKey: "k",
      answers: {
        list_languages: { value: [{ code: "en", label: "English" }] },
        update_notification_email: { hold: true },
        upload_logo: { hold: true },
        "plugin:dialog|open": { value: "/home/ana/logo.png" },
      },
    });
    const { page } = app;
    await openSettings(app);
    await page.getByRole("button", { name: "Save", exact: true }).focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => app.heldCount("update_notification_email")).toBe(1);
    expect(await focused(page)).toBe("#settings-notification-email");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("#settings-language");

    await page.getByRole("button", { name: "Choose a logo (JPEG, PNG, or WebP)" }).click();
    await expect.poll(() => page.locator(".settings-modal .path").textContent()).toBe("/home/ana/logo.png");
    await page.getByRole("button", { name: "Upload logo" }).focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => app.heldCount("upload_logo")).toBe(1);
    // The picker and both logo buttons are disabled during the upload: the language list is the nearest.
    expect(await focused(page)).toBe("#settings-language");
    await app.resolveHeld("upload_logo", null);
    await expect.poll(() => page.getByText("Logo uploaded!").count()).toBe(1);
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("Choose a logo (JPEG, PNG, or WebP)");
  });

  it("deleting a gallery from the keyboard leaves the focus beside its row, and Tab goes on to the next row", async () => {
    const app = await openManage([summary("a"), summary("b"), summary("c")], {
      answers: {
        delete_gallery: { hold: true },
        list_galleries: [{ value: [summary("a"), summary("b"), summary("c")] }, { value: [summary("a"), summary("c")] }],
      },
    });
    const { page } = app;
    await row(app, "Gallery b").getByRole("button", { name: "Delete" }).focus();
    await page.keyboard.press("Enter");
    await page.locator(".modal button.danger").focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => app.heldCount("delete_gallery")).toBe(1);
    expect(await focused(page)).toBe("View selections: Gallery b");
    await app.resolveHeld("delete_gallery", null);
    await expect.poll(() => row(app, "Gallery b").count()).toBe(0);
    expect(await focused(page)).toBe("Delete");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("View selections: Gallery c");
  });

  it("the menu closes when Tab takes the focus out of it", async () => {
    const app = await start();
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).click();
    await page.keyboard.press("Tab");
    expect(await page.locator(".menu-list").count()).toBe(0);
    expect(await focused(page)).toBe("Create a gallery");
  });
});
