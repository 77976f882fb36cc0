import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { start } from "./session";

/** What has the focus: its accessible label or text, and whether it is inside the open dialog. */
function focused(page: Page) {
  return page.evaluate(() => {
    const active = document.activeElement as HTMLElement | null;
    return {
      name: active?.getAttribute("aria-label") ?? active?.textContent?.trim() ?? "",
      inDialog: !!active?.closest('[role="dialog"]'),
    };
  });
}

async function tabStopsOfDialog(page: Page) {
  return page.locator('[role="dialog"]').evaluate((dialog) =>
    [...dialog.querySelectorAll<HTMLElement>("button, input, select, a[href], textarea")]
      .filter((el) => !(el as HTMLButtonElement).disabled && el.getClientRects().length > 0)
      .map((el) => el.getAttribute("aria-label") ?? el.textContent?.trim() ?? ""),
  );
}

describe("modal focus", () => {
  it("About takes the focus, Tab and Shift+Tab wrap inside it, and focus returns to the menu trigger", async () => {
    const app = await start();
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "About" }).click();
    const stops = await tabStopsOfDialog(page);
    expect(stops.length).toBeGreaterThan(1);
    expect(await focused(page)).toEqual({ name: stops[0], inDialog: true });
    for (let i = 1; i <= stops.length; i += 1) {
      await page.keyboard.press("Tab");
      expect(await focused(page)).toEqual({ name: stops[i % stops.length], inDialog: true });
    }
    for (let i = stops.length - 1; i >= -1; i -= 1) {
      await page.keyboard.press("Shift+Tab");
      expect(await focused(page)).toEqual({ name: stops[(i + stops.length) % stops.length], inDialog: true });
    }
    await page.keyboard.press("Escape");
    expect(await focused(page)).toEqual({ name: "Menu", inDialog: false });
  });

  it("Settings keeps Tab and Shift+Tab inside through all its controls and returns focus to the notice", async () => {
    const app = await start();
    const { page } = app;
    const notice = page.locator(".notice button");
    const noticeLabel = (await notice.textContent())!.trim();
    await notice.click();
    await page.locator(".settings-modal").waitFor();
    for (let i = 0; i < 25; i += 1) {
      await page.keyboard.press("Tab");
      expect((await focused(page)).inDialog, `Tab ${i + 1}`).toBe(true);
    }
    for (let i = 0; i < 25; i += 1) {
      await page.keyboard.press("Shift+Tab");
      expect((await focused(page)).inDialog, `Shift+Tab ${i + 1}`).toBe(true);
    }
    await page.getByRole("button", { name: "Close" }).click();
    expect(await focused(page)).toEqual({ name: noticeLabel, inDialog: false });
  });

  it("Licences opened from About gives the focus back to what opened About", async () => {
    const app = await start({ files: { "/licenses-block.html": { status: 200, body: "<p>none</p>", contentType: "text/html" } } });
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "About" }).click();
    await page.getByRole("button", { name: "Licenses" }).click();
    await page.locator(".licenses-modal").waitFor();
    expect((await focused(page)).inDialog).toBe(true);
    await page.locator(".licenses-modal .modal-close").click();
    expect(await focused(page)).toEqual({ name: "Menu", inDialog: false });
  });
});

describe("header menu", () => {
  it("opens with focus on the first item; arrows, Home and End move between items; Escape returns to the trigger", async () => {
    const app = await start();
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).click();
    const items = await page.getByRole("menuitem").allTextContents();
    expect(items).toHaveLength(3);
    expect((await focused(page)).name).toBe(items[0]);
    for (const [key, index] of [
      ["ArrowDown", 1], ["ArrowDown", 2], ["ArrowDown", 0], ["ArrowUp", 2], ["ArrowUp", 1],
      ["Home", 0], ["End", 2], ["Home", 0], ["ArrowUp", 2],
    ] as const) {
      await page.keyboard.press(key);
      expect((await focused(page)).name, key).toBe(items[index]);
    }
    await page.keyboard.press("Home");
    await page.keyboard.press("Enter");
    await page.locator(".settings-modal").waitFor();
    expect((await focused(page)).inDialog).toBe(true);
    await page.keyboard.press("Escape");
    expect((await focused(page)).name).toBe("Menu");
    await page.keyboard.press("Enter");
    await page.keyboard.press("Escape");
    expect(await page.locator(".menu-list").count()).toBe(0);
    expect((await focused(page)).name).toBe("Menu");
  });
});
