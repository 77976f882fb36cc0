import { describe, expect, it } from "vitest";
import en from "../../../src/i18n/locales/en.json";
import type { App } from "../harness";
import { start, UNAUTHORIZED } from "./session";

const LANGUAGES = [
  { code: "en", label: "English" },
  { code: "fr", label: "Français" },
];
const ACCOUNT = { plan: "pro", email: "ana@example.com", notificationEmail: "", language: "fr", totalPhotoLimit: 0, totalPhotosUsed: 5 };

async function openMenuItem(app: App, name: string) {
  await app.page.getByRole("button", { name: "Menu" }).click();
  await app.page.getByRole("menuitem", { name }).click();
}

describe("menu and dialogs", () => {
  it("the menu closes on Escape and on a press outside, the trigger toggles it", async () => {
    const app = await start();
    const trigger = app.page.getByRole("button", { name: "Menu" });
    const list = app.page.locator(".menu-list");
    await trigger.click();
    expect(await trigger.getAttribute("aria-expanded")).toBe("true");
    await app.page.keyboard.press("Escape");
    expect(await list.count()).toBe(0);
    await trigger.click();
    await app.page.locator("h1").click();
    expect(await list.count()).toBe(0);
    await trigger.click();
    await trigger.click();
    expect(await list.count()).toBe(0);
  });

  it("Escape closes Settings and About; a click inside the box does not close; the overlay does", async () => {
    const app = await start();
    await openMenuItem(app, "Settings");
    await app.page.locator(".settings-modal h2").click();
    expect(await app.page.locator(".settings-modal").count()).toBe(1);
    await app.page.keyboard.press("Escape");
    expect(await app.page.locator(".modal-overlay").count()).toBe(0);
    await openMenuItem(app, "About");
    await app.page.locator(".modal-overlay").click({ position: { x: 5, y: 5 } });
    expect(await app.page.locator(".modal-overlay").count()).toBe(0);
  });

  it("a drag between the box and the overlay does not close the dialog", async () => {
    const app = await start();
    const { page } = app;
    await openMenuItem(app, "Settings");
    const heading = await page.locator(".settings-modal h2").boundingBox();
    const inBox = { x: heading!.x + 5, y: heading!.y + heading!.height / 2 };
    for (const [from, to] of [[inBox, { x: 5, y: 5 }], [{ x: 5, y: 5 }, inBox]]) {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      await page.mouse.up();
      expect(await page.locator(".settings-modal").count(), `${JSON.stringify(from)} to ${JSON.stringify(to)}`).toBe(1);
    }
    await page.mouse.click(5, 5);
    expect(await page.locator(".modal-overlay").count()).toBe(0);
  });

  it("tabs switch on click", async () => {
    const app = await start();
    await app.page.getByRole("tab", { name: "Manage galleries" }).click();
    expect(await app.page.locator(".tab.active").textContent()).toBe("Manage galleries");
    expect(await app.page.getByRole("tab", { name: "Create a gallery" }).getAttribute("aria-selected")).toBe("false");
  });
});

describe("Settings", () => {
  it("with no key: no account read, languages load, key actions disabled, the language change goes out and its refusal reverts", async () => {
    const app = await start({
      answers: { list_languages: { value: LANGUAGES }, update_language: { failure: UNAUTHORIZED } },
    });
    await app.page.locator(".notice button").click();
    const select = app.page.locator("#settings-language");
    await expect.poll(() => select.isEnabled()).toBe(true);
    expect(await app.calls("get_account_settings")).toEqual([]);
    for (const name of ["Save", "Upload logo", "Remove logo"]) {
      expect(await app.page.getByRole("button", { name, exact: true }).isDisabled(), name).toBe(true);
    }
    await select.selectOption("fr");
    await expect.poll(() => app.page.locator(".settings-modal .error").textContent()).toBe("Invalid or missing API key");
    expect(await select.inputValue()).toBe("en");
    expect((await app.calls("update_language"))[0].args).toMatchObject({ apiKey: "", language: "fr" });
  });

  it("a language change that fails after a later one took effect leaves the later language", async () => {
    const app = await start({ answers: { list_languages: { value: [...LANGUAGES, { code: "es", label: "Español" }] }, update_language: { hold: true } } });
    await app.page.locator(".notice button").click();
    const select = app.page.locator("#settings-language");
    await expect.poll(() => select.isEnabled()).toBe(true);
    await select.selectOption("fr");
    await select.selectOption("es");
    await expect.poll(() => app.heldCount("update_language")).toBe(2);
    await app.rejectHeld("update_language", { code: "languageUpdateFailed", detail: "503" });
    await app.resolveHeld("update_language", null);
    await app.settled();
    expect(await select.inputValue()).toBe("es");
    expect(await app.page.locator(".settings-modal .error").count()).toBe(0);
  });

  it("after refused changes the list shows the last language the service accepted", async () => {
    const app = await start({
      answers: { list_languages: { value: [...LANGUAGES, { code: "de", label: "Deutsch" }] }, update_language: { hold: true } },
    });
    await app.page.locator(".notice button").click();
    const select = app.page.locator("#settings-language");
    const error = app.page.locator(".settings-modal .error");
    await expect.poll(() => select.isEnabled()).toBe(true);
    const refuse = () => app.rejectHeld("update_language", { code: "invalidLanguage" });
    // en → fr → de, both refused: back to en, which the service never left.
    await select.selectOption("fr");
    await select.selectOption("de");
    await expect.poll(() => app.heldCount("update_language")).toBe(2);
    await refuse();
    await refuse();
    await expect.poll(() => select.inputValue()).toBe("en");
    expect(await error.count()).toBe(1);
    // fr accepted, then de refused: fr.
    await select.selectOption("fr");
    await expect.poll(() => app.heldCount("update_language")).toBe(1);
    await app.resolveHeld("update_language", null);
    await select.selectOption("de");
    await expect.poll(() => app.heldCount("update_language")).toBe(1);
    await refuse();
    await expect.poll(() => error.count()).toBe(1);
    expect(await select.inputValue()).toBe("fr");
  });

  it("typing a key reads the account for every keystroke and shows only the reply for the final key", async () => {
    const app = await start({
      answers: {
        get_account_settings: [{ hold: true }, { value: { ...ACCOUNT, email: "final@example.com", totalPhotoLimit: null } }],
      },
    });
    await app.page.locator(".notice button").click();
    const field = app.page.locator("#settings-api-key");
    await field.press("a");
    await field.press("b");
    await expect.poll(() => app.page.locator(".settings-modal .hint").first().textContent()).toContain("final@example.com");
    await app.resolveHeld("get_account_settings", { ...ACCOUNT, email: "stale@example.com" });
    expect((await app.calls("get_account_settings")).map((call) => call.args.apiKey)).toEqual(["a", "ab"]);
    expect(await app.page.locator(".settings-modal").textContent()).not.toContain("stale@example.com");
    expect(await app.page.locator(".settings-modal .progress").count()).toBe(0);
    const portal = await app.page.locator(".settings-account-link").getAttribute("href");
    expect(portal).toMatch(/\?email=final%40example\.com$/);
  });

  it("shows the photo usage, a refused e-mail, and the read failure under the e-mail field", async () => {
    const app = await start({
      apiKey: "k",
      answers: {
        get_account_settings: [{ value: ACCOUNT }, { failure: { code: "accountSettingsFetchFailed", detail: "503" } }],
        update_notification_email: { failure: { code: "invalidNotificationEmail" } },
      },
    });
    await openMenuItem(app, "Settings");
    await expect.poll(() => app.page.locator(".settings-modal .progress span").textContent()).toBe("5/0");
    expect(await app.page.locator(".settings-modal progress").getAttribute("max")).toBe("1");
    const email = app.page.locator("#settings-notification-email");
    await email.fill("not-an-address");
    await app.page.getByRole("button", { name: "Save", exact: true }).click();
    const error = app.page.locator(".settings-modal .error");
    await expect.poll(() => error.textContent()).toBe("Enter a valid email address.");
    await email.fill("still wrong");
    expect(await error.textContent()).toBe("Enter a valid email address.");
    expect(await email.inputValue()).toBe("still wrong");
    await app.page.keyboard.press("Escape");
    await openMenuItem(app, "Settings");
    await expect.poll(() => error.textContent()).toBe("Could not load your account settings (503)");
  });

  it("a picked studio logo is remembered, uploaded, and a cancelled pick changes nothing", async () => {
    const app = await start({
      apiKey: "k",
      storage: { "quillmere:last-account-logo-dir": "/home/ana" },
      answers: {
        "plugin:dialog|open": [{ value: "/home/ana/brand/logo.png" }, { value: null }],
        upload_logo: { failure: { code: "logoRequiresPaidPlan" } },
      },
    });
    await openMenuItem(app, "Settings");
    const pick = app.page.getByRole("button", { name: "Choose a logo (JPEG, PNG, or WebP)" });
    await pick.click();
    await expect.poll(() => app.page.locator(".settings-modal .path").textContent()).toBe("/home/ana/brand/logo.png");
    await app.page.getByRole("button", { name: "Upload logo" }).click();
    await expect.poll(() => app.page.locator(".settings-modal .error").textContent()).toBe("Studio logo requires a paid plan.");
    await pick.click();
    await expect.poll(() => app.calls("plugin:dialog|open")).toHaveLength(2);
    expect(await app.page.locator(".settings-modal .path").textContent()).toBe("/home/ana/brand/logo.png");
    const picks = await app.calls("plugin:dialog|open");
    expect(picks[0].args.options).toEqual({
      directory: false,
      multiple: false,
      defaultPath: "/home/ana",
      filters: [{ name: "Logo", extensions: ["jpg", "jpeg", "png", "webp"] }],
    });
    expect((picks[1].args.options as { defaultPath: string }).defaultPath).toBe("/home/ana/brand");
    expect((await app.calls("upload_logo"))[0].args).toMatchObject({ apiKey: "k", logoPath: "/home/ana/brand/logo.png" });
  });

  it("Remove logo sends the trimmed key, reads Removing… while held, then shows the outcome", async () => {
    const app = await start({
      apiKey: " k ",
      answers: { delete_account_logo: [{ hold: true }, { failure: { code: "logoDeleteFailed", detail: "HTTP 500: x" } }] },
    });
    await openMenuItem(app, "Settings");
    const modal = app.page.locator(".settings-modal");
    await app.page.getByRole("button", { name: "Remove logo" }).click();
    await expect.poll(() => app.heldCount("delete_account_logo")).toBe(1);
    expect((await app.calls("delete_account_logo"))[0].args).toEqual({ serverUrl: expect.any(String), apiKey: "k" });
    expect(await modal.getByRole("button", { name: en.settings.removingLogo }).isDisabled()).toBe(true);
    await app.resolveHeld("delete_account_logo", null);
    await expect.poll(() => modal.getByText(en.settings.logoRemoved).count()).toBe(1);
    await app.page.getByRole("button", { name: "Remove logo" }).click();
    await expect.poll(() => modal.locator(".error").textContent()).toContain("HTTP 500: x");
    expect(await modal.getByText(en.settings.logoRemoved).count()).toBe(0);
  });
});

describe("About and Licenses", () => {
  it("About shows … until the version arrives, then the version and build", async () => {
    const app = await start({ answers: { "plugin:app|version": { hold: true } } });
    await openMenuItem(app, "About");
    const line = app.page.locator(".about-modal p").first();
    expect(await line.textContent()).toBe("Version … (4880903)");
    await app.resolveHeld("plugin:app|version", "1.3.0");
    await expect.poll(() => line.textContent()).toBe("Version 1.3.0 (4880903)");
    expect(await app.page.locator(".about-icon").evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(128);
  });

  it("Licenses shows the page without scripts, ignores Escape, closes on the overlay and fetches anew", async () => {
    const hostile =
      '<p class="license-count">1 packages, 1 license types.</p><script>window.__ran = 1</script>' +
      '<table class="license-table"><tbody><tr><td onclick="window.__ran = 2">x</td><td>1</td>' +
      '<td><a href="#lic-mit">MIT</a></td></tr></tbody></table><img src="https://example.com/t.png" onerror="window.__ran = 3">' +
      '<a href="https://example.com/">away</a><h2 id="lic-mit">MIT</h2><pre class="license-text">text</pre>';
    const app = await start({ files: { "/licenses-block.html": { status: 200, body: hostile, contentType: "text/html" } } });
    let fetched = 0;
    app.page.on("request", (request) => {
      if (request.url().endsWith("/licenses-block.html")) fetched += 1;
    });
    await openMenuItem(app, "About");
    await app.page.getByRole("button", { name: "Licenses" }).click();
    const body = app.page.locator(".licenses-body");
    await expect.poll(() => body.locator(".license-count").textContent()).toBe("1 packages, 1 license types.");
    expect(await app.page.locator(".about-modal").count()).toBe(0);
    expect(await body.locator("script, img, [onclick]").count()).toBe(0);
    expect(await body.locator("a").evaluateAll((links) => links.map((a) => a.getAttribute("href")))).toEqual(["#lic-mit", null]);
    await body.locator("td").first().click();
    await body.locator('a[href="#lic-mit"]').click();
    expect(await app.page.evaluate(() => [(window as { __ran?: number }).__ran, location.hash])).toEqual([undefined, ""]);
    await app.page.keyboard.press("Escape");
    expect(await app.page.locator(".licenses-modal").count()).toBe(1);
    await app.page.locator(".modal-overlay").click({ position: { x: 5, y: 5 } });
    expect(await app.page.locator(".licenses-modal").count()).toBe(0);
    await openMenuItem(app, "About");
    await app.page.getByRole("button", { name: "Licenses" }).click();
    await expect.poll(() => body.locator(".license-count").count()).toBe(1);
    expect(fetched).toBe(2);
  });

  it("a long licence page: the table at once, an early link lands, every text whole and laid out as one", async () => {
    const long = Array.from({ length: 3000 }, (_, i) => (i % 7 === 3 ? "" : `line ${i} of a long licence text`)).join("\n");
    const page =
      '<p class="license-count">2 packages, 2 license types.</p><table class="license-table"><tbody>' +
      '<tr><td>a</td><td>1</td><td><a href="#lic-a">A</a></td></tr><tr><td>z</td><td>1</td><td><a href="#lic-z">Z</a></td></tr>' +
      `</tbody></table>\n<h2 id="lic-a">A</h2>\n<pre class="license-text">${long}\n</pre>\n` +
      '<h2 id="lic-z">Z</h2>\n<pre class="license-text">z text</pre>\n';
    const app = await start({ files: { "/licenses-block.html": { status: 200, body: page, contentType: "text/html" } } });
    await openMenuItem(app, "About");
    await app.page.getByRole("button", { name: "Licenses" }).click();
    const body = app.page.locator(".licenses-body");
    await body.locator('a[href="#lic-z"]').click();
    expect(await body.locator(".hint").count()).toBe(0);
    await expect.poll(() => body.locator('[aria-busy="false"]').count()).toBe(1);
    const [heading, list] = await Promise.all([body.locator("#lic-z"), body].map(async (element) => (await element.boundingBox())!));
    expect(heading.y).toBeGreaterThanOrEqual(list.y - 1);
    expect(heading.y).toBeLessThan(list.y + list.height);
    // The long text went in by parts; it reads and lays out as the same text in one block.
    const [text, height, whole] = await body.locator("pre").first().evaluate((pre) => {
      const copy = document.createElement("pre");
      copy.className = pre.className;
      copy.textContent = pre.textContent;
      pre.after(copy);
      return [pre.textContent, pre.getBoundingClientRect().height, copy.getBoundingClientRect().height];
    });
    expect(text).toBe(`${long}\n`);
    expect(await body.locator("pre").first().locator("div").count()).toBeGreaterThan(5);
    expect(height).toBe(whole);

    // Closed while its texts go in, then opened again: it starts anew and completes.
    await app.page.getByRole("button", { name: "Close" }).click();
    await openMenuItem(app, "About");
    await app.page.getByRole("button", { name: "Licenses" }).click();
    await body.locator(".license-table").waitFor();
    await app.page.getByRole("button", { name: "Close" }).click();
    expect(await app.page.locator(".licenses-modal").count()).toBe(0);
    await openMenuItem(app, "About");
    await app.page.getByRole("button", { name: "Licenses" }).click();
    await expect.poll(() => body.locator('[aria-busy="false"]').count()).toBe(1);
    expect(await body.locator("pre").first().textContent()).toBe(`${long}\n`);
    expect(await body.locator(".license-table").count()).toBe(1);
    expect(app.errors).toEqual([]);
  });

  it("a failed licence fetch shows its text; the built page lists the bundled packages with counts", async () => {
    const failed = await start({ files: { "/licenses-block.html": { status: 404, body: "gone" } } });
    await openMenuItem(failed, "About");
    await failed.page.getByRole("button", { name: "Licenses" }).click();
    await expect.poll(() => failed.page.locator(".licenses-body .error").textContent()).toBe("Could not load the license list.");
    await failed.close();

    const app = await start();
    await openMenuItem(app, "About");
    await app.page.getByRole("button", { name: "Licenses" }).click();
    const body = app.page.locator(".licenses-body");
    await expect.poll(() => body.locator('[aria-busy="false"]').count()).toBe(1);
    const names = await body.locator(".license-table tbody tr td:first-child").allTextContents();
    expect(names).toEqual(expect.arrayContaining(["react", "react-dom", "i18next"]));
    const count = await body.locator(".license-count").textContent();
    const rows = names.length - (await body.locator("h3").count()) + 2; // the dialog's own two h3 headings
    expect(count).toMatch(new RegExp(`^${rows} packages, \\d+ license types\\.$`));
  });
});

describe("schemes", () => {
  it.each([
    ["light", "rgb(246, 247, 249)", "rgb(255, 255, 255)", "rgb(234, 241, 254)"],
    ["dark", "rgb(22, 24, 29)", "rgb(29, 32, 39)", "rgb(234, 241, 254)"],
  ] as const)("%s colours; the notice stays light, so do the settings separators; the open menu is above a dialog", async (scheme, page, surface, notice) => {
    const app = await start({ colorScheme: scheme });
    const background = (selector: string) =>
      app.page.locator(selector).first().evaluate((element) => getComputedStyle(element).backgroundColor);
    expect(await app.page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor)).toBe(page);
    expect(await background(".notice")).toBe(notice);
    await openMenuItem(app, "About");
    expect(await background(".modal")).toBe(surface);
    const zIndex = (selector: string) =>
      app.page.locator(selector).evaluate((element) => getComputedStyle(element).zIndex);
    expect(await zIndex(".modal-overlay")).toBe("10");
    await app.page.keyboard.press("Escape");
    await app.page.getByRole("button", { name: "Menu" }).click();
    expect(await zIndex(".menu-list")).toBe("11");
    await app.page.getByRole("menuitem", { name: "Settings" }).click();
    const separators = await app.page
      .locator(".settings-modal .field + .field, .settings-modal .settings-account-link + .field")
      .evaluateAll((fields) => fields.map((field) => getComputedStyle(field).borderTopColor));
    expect(separators.length).toBeGreaterThan(1);
    expect(new Set(separators)).toEqual(new Set(["rgb(227, 230, 235)"]));
  });
});
