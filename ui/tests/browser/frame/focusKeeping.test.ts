import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { App } from "../harness";
import { openCreate, publishButton, readyToPublish } from "../create/createFlow";
import { en, openManage, openWithFolders, photo, row, summary } from "../manage/manageApp";
import { start, track } from "./session";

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
  it("a Settings button busy with its own work keeps the focus, ignores keys meanwhile, and Tab goes on after it", async () => {
    const app = await start({
      apiKey: "k",
      answers: {
        list_languages: { value: [{ code: "en", label: "English" }, { code: "fr", label: "Français" }] },
        update_notification_email: { hold: true },
        upload_logo: { hold: true },
        delete_account_logo: { hold: true },
        "plugin:dialog|open": { value: "/home/ana/logo.png" },
      },
    });
    const { page } = app;
    await openSettings(app);
    await page.getByRole("button", { name: "Save", exact: true }).focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => app.heldCount("update_notification_email")).toBe(1);
    expect(await focused(page)).toBe("Saving…");
    await page.keyboard.press("Space");
    await app.resolveHeld("update_notification_email", { email: "a@b.c", notificationEmail: "" });
    await expect.poll(() => page.getByText("Notification email saved.").count()).toBe(1);
    expect(await focused(page)).toBe("Save");
    expect(await app.calls("update_notification_email")).toHaveLength(1);
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("#settings-language");

    await page.getByRole("button", { name: "Choose a logo (JPEG, PNG, or WebP)" }).click();
    await expect.poll(() => page.locator(".settings-modal .path").textContent()).toBe("/home/ana/logo.png");
    for (const [label, busy, command] of [
      ["Upload logo", "Uploading…", "upload_logo"],
      ["Remove logo", "Removing…", "delete_account_logo"],
    ] as const) {
      await page.getByRole("button", { name: label }).focus();
      await page.keyboard.press("Enter");
      await expect.poll(() => app.heldCount(command)).toBe(1);
      // Neither the language list nor any other control takes the keys meant for the busy button.
      expect(await focused(page), label).toBe(busy);
      for (const key of ["Space", "Enter", "ArrowDown"]) await page.keyboard.press(key);
      expect(await page.locator("#settings-language").inputValue()).toBe("en");
      expect(await app.calls(command)).toHaveLength(1);
      await app.resolveHeld(command, null);
      await expect.poll(() => focused(page), { message: label }).toBe(label);
    }
    await page.keyboard.press("Shift+Tab");
    expect(await focused(page)).toBe("Upload logo");
  });

  it("Publish pressed from the keyboard keeps the focus while it runs: Space ticks no gallery option", async () => {
    const app = await track(openCreate());
    await readyToPublish(app);
    const { page } = app;
    const drawing = page.getByLabel("Drawing");
    expect(await drawing.isChecked()).toBe(false);
    await publishButton(app).focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => app.heldCount("publish_gallery")).toBe(1);
    expect(await focused(page)).toBe("Publishing…");
    await page.keyboard.press("Space");
    expect(await drawing.isChecked()).toBe(false);
    expect(await app.calls("publish_gallery")).toHaveLength(1);
    await app.resolveHeld("publish_gallery", { galleryId: "g-1", url: "https://pub.test/g/t1" });
    await expect.poll(() => focused(page)).toBe("Publish gallery");
  });

  it("Export pressed from the keyboard keeps the focus through its precheck and run: Space unticks nothing", async () => {
    const app = await track(openManage([summary("a", { annotatedCount: 1 })], {
      storage: { "quillmere:gallery-source-folders": '{"a":"/src/a"}' },
      answers: {
        fetch_selections: { value: [photo("a.jpg", { text: "Warmer" })] },
        fetch_annotated_photos: { value: [photo("a.jpg", { text: "Warmer" })] },
        "plugin:dialog|open": { value: "/out" },
        precheck_export_conflicts: { hold: true },
        export_selected: { hold: true },
      },
    }));
    const { page } = app;
    await openWithFolders(app, "Gallery a");
    const include = page.getByLabel(en("selections.includeAnnotations"));
    expect(await include.isChecked()).toBe(true);
    const exportButton = page.locator("button.selection-action-button.primary");
    await exportButton.focus();
    await page.keyboard.press("Enter");
    await expect.poll(() => app.heldCount("precheck_export_conflicts")).toBe(1);
    expect(await focused(page)).toBe(en("selections.running"));
    await page.keyboard.press("Space");
    await app.resolveHeld("precheck_export_conflicts", []);
    await expect.poll(() => app.heldCount("export_selected")).toBe(1);
    expect(await focused(page)).toBe(en("selections.running"));
    await page.keyboard.press("Space");
    expect(await include.isChecked()).toBe(true);
    expect((await app.calls("export_selected"))[0].args.includeAnnotations).toBe(true);
  });

  it("deleting a gallery from the keyboard keeps the focus on its button, then beside its row, never on a filter", async () => {
    const all = [summary("a"), summary("b"), summary("c")];
    const app = await track(
      openManage(all, {
        answers: {
          delete_gallery: { hold: true },
          list_galleries: [{ value: all }, { value: [all[0], all[2]] }, { value: [all[2]] }],
        },
      }),
    );
    const { page } = app;
    const deleteFromKeyboard = async (name: string) => {
      await row(app, name).getByRole("button", { name: "Delete" }).focus();
      await page.keyboard.press("Enter");
      await page.locator(".modal button.danger").focus();
      await page.keyboard.press("Enter");
      await expect.poll(() => app.heldCount("delete_gallery")).toBe(1);
      expect(await focused(page)).toBe("Deleting…");
      await app.resolveHeld("delete_gallery", null);
      await expect.poll(() => row(app, name).count()).toBe(0);
    };
    await deleteFromKeyboard("Gallery b");
    expect(await focused(page)).toBe("Delete");
    await page.keyboard.press("Tab");
    expect(await focused(page)).toBe("View selections: Gallery c");

    // The first row: what precedes it is the "Locked only" filter, which Space would tick.
    await deleteFromKeyboard("Gallery a");
    expect(await focused(page)).toBe("View selections: Gallery c");
    // A key moved it there, so it shows the ring.
    expect(
      await page.evaluate(() => {
        const style = getComputedStyle(document.activeElement as HTMLElement);
        return `${style.outlineStyle} ${style.outlineColor}`;
      }),
    ).toBe("solid rgb(47, 111, 237)");
    await page.keyboard.press("Space");
    expect(await page.getByLabel(en("galleries.lockedOnlyFilter")).isChecked()).toBe(false);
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
