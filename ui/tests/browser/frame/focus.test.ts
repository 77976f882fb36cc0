import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { en, openManage, openWithFolders, photo, summary } from "../manage/manageApp";
import { start, track } from "./session";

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

/** The focused element's outline colour when it draws the 2px focus ring, else "none". */
function ring(page: Page) {
  return page.evaluate(() => {
    const style = getComputedStyle(document.activeElement as HTMLElement);
    return style.outlineStyle !== "none" && style.outlineWidth === "2px" ? style.outlineColor : "none";
  });
}
const RING = "rgb(47, 111, 237)";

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
  it("closes when Shift+Tab takes the focus out before its trigger, as when Tab takes it out after the items", async () => {
    const app = await start();
    const { page } = app;
    await page.getByRole("button", { name: "Menu" }).focus();
    await page.keyboard.press("Enter");
    expect((await focused(page)).name).toBe("Settings");
    await page.keyboard.press("Shift+Tab");
    expect((await focused(page)).name).toBe("Menu");
    expect(await page.locator(".menu-list").count()).toBe(1);
    await page.keyboard.press("Shift+Tab");
    expect(await page.locator(".menu-list").count()).toBe(0);
  });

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

describe("focus ring", () => {
  it("shows on every focus a key moves, in a dialog opened with the mouse and in the menu, in both schemes", async () => {
    for (const colorScheme of ["light", "dark"] as const) {
      const app = await start({ colorScheme });
      const { page } = app;
      await page.getByRole("button", { name: "Menu" }).click();
      await page.getByRole("menuitem", { name: "About" }).click();
      await page.locator(".about-modal").waitFor();
      await page.keyboard.press("Shift+Tab");
      expect(await focused(page), colorScheme).toEqual({ name: "Licenses", inDialog: true });
      expect(await ring(page), colorScheme).toBe(RING);
      await page.keyboard.press("Tab");
      expect((await focused(page)).name).toBe("Close");
      expect(await ring(page), colorScheme).toBe(RING);
      await page.keyboard.press("Escape");
      expect(await ring(page), colorScheme).toBe(RING);

      await page.keyboard.press("Enter");
      expect((await focused(page)).name).toBe("Settings");
      expect(await ring(page), colorScheme).toBe(RING);
      await page.keyboard.press("ArrowDown");
      expect((await focused(page)).name).toBe("About");
      expect(await ring(page), colorScheme).toBe(RING);
      // A pointer press hides it again.
      await page.locator("h1").click();
      await page.getByRole("button", { name: "Menu" }).focus();
      expect(await ring(page), colorScheme).toBe("none");
      await app.close();
    }
  });
});

describe("stacked dialogs", () => {
  it("only the topmost takes Escape and Tab: the conflict dialog over Settings keeps both open", async () => {
    const app = await track(
      openManage([summary("a")], {
        storage: { "quillmere:gallery-source-folders": '{"a":"/src/a"}' },
        answers: {
          fetch_selections: { value: [photo("a.jpg")] },
          "plugin:dialog|open": { value: "/out" },
          precheck_export_conflicts: { hold: true },
        },
      }),
    );
    const { page } = app;
    await openWithFolders(app, "Gallery a");
    await page.locator("button.selection-action-button.primary").click();
    await expect.poll(() => app.heldCount("precheck_export_conflicts")).toBe(1);
    await page.getByRole("button", { name: "Menu" }).click();
    await page.getByRole("menuitem", { name: "Settings" }).click();
    await page.locator(".settings-modal").waitFor();
    await app.resolveHeld("precheck_export_conflicts", ["a.jpg"]);
    const conflict = page.locator(".modal:not(.settings-modal)");
    await conflict.waitFor();
    for (const key of ["Escape", "Tab", "Escape", "Shift+Tab", "Shift+Tab", "Escape"]) {
      await page.keyboard.press(key);
      expect(await page.locator(".settings-modal").count(), key).toBe(1);
      expect(await conflict.count(), key).toBe(1);
      expect(await conflict.evaluate((box) => box.contains(document.activeElement)), key).toBe(true);
    }
    await conflict.getByRole("button", { name: en("selections.conflictCancel") }).click();
    await conflict.waitFor({ state: "detached" });
    expect((await focused(page)).inDialog).toBe(true);
    await page.keyboard.press("Escape");
    expect(await page.locator(".modal").count()).toBe(0);
  });
});
