import { describe, expect, it } from "vitest";
import en from "../../../src/i18n/locales/en.json";
import fr from "../../../src/i18n/locales/fr.json";
import type { Locator } from "playwright-core";
import type { App } from "../harness";
import { start } from "./session";

const LOCKED = { keyStore: "locked", detail: "credential store error: the keyring is locked (unlock it)" };
const HELD = { hold: true } as const;
const NO_STORE = { keyStore: "unavailable", detail: "credential store error: no Secret Service is installed" };
/** The lines shown: the store's own text stands on a line of its own, after the sentence. */
const lines = async (area: Locator) => (await area.innerText()).split("\n").map((line) => line.trim()).filter(Boolean);

const loads = async (app: App) => (await app.calls("load_api_key")).length;
const awayAndBack = (app: App) =>
  app.page.evaluate(() => {
    window.dispatchEvent(new Event("blur"));
    window.dispatchEvent(new Event("focus"));
  });

describe("a key store that cannot give the key", () => {
  it("a locked keyring is named in the UI language, never as a missing key; opening Settings reads again", async () => {
    const app = await start({ locale: "fr-FR", answers: { load_api_key: [{ failure: LOCKED }, { value: "stored" }] } });
    const notice = app.page.locator(".notice");
    await expect.poll(() => lines(notice)).toEqual([fr.keyStore.lockedNotice, LOCKED.detail, fr.settings.open]);
    expect(await notice.textContent()).not.toContain(fr.settings.apiKeyMissingNotice);
    expect(await app.calls("list_galleries")).toEqual([]);

    await notice.locator("button").click();
    await expect.poll(() => app.page.locator("#settings-api-key").inputValue()).toBe("stored");
    expect(await loads(app)).toBe(2);
    await expect.poll(() => notice.count()).toBe(0);
    await expect.poll(async () => (await app.calls("list_galleries")).length).toBe(1);
    expect(await app.page.locator(".settings-modal .error").count()).toBe(0);
  });

  it("coming back to the window reads again, but not when focus left during a read (the unlock prompt)", async () => {
    const app = await start({
      answers: { load_api_key: [{ failure: LOCKED }, { hold: true }, { value: "stored" }] },
    });
    const notice = app.page.locator(".notice");
    await expect.poll(() => lines(notice)).toEqual([en.keyStore.lockedNotice, LOCKED.detail, en.settings.open]);
    await awayAndBack(app);
    await expect.poll(() => app.heldCount("load_api_key")).toBe(1);
    await awayAndBack(app);
    await app.rejectHeld("load_api_key", LOCKED);
    await app.settled();
    expect(await loads(app)).toBe(2);
    expect(await notice.textContent()).toContain(en.keyStore.lockedNotice);

    await awayAndBack(app);
    await expect.poll(() => notice.count()).toBe(0);
    expect(await loads(app)).toBe(3);
    await expect.poll(async () => (await app.calls("list_galleries")).length).toBe(1);
  });

  it.each([
    ["a later read hangs; Settings closed and opened again", [{ failure: LOCKED }, HELD, { value: "stored" }], 2],
    ["the start-up read hangs; Settings opened", [HELD, { value: "stored" }], 1],
  ])("a read that never answers does not hold the key (%s)", async (_, answers, openings) => {
    const app = await start({ answers: { load_api_key: answers } });
    const openSettings = async () => {
      await app.page.getByRole("button", { name: en.menu.open }).click();
      await app.page.getByRole("menuitem", { name: en.settings.open }).click();
    };
    for (let i = 1; i < openings; i += 1) {
      await openSettings();
      await app.page.getByRole("button", { name: en.settings.close }).click();
    }
    await expect.poll(() => app.heldCount("load_api_key")).toBe(1);
    await openSettings();
    await expect.poll(() => app.page.locator("#settings-api-key").inputValue()).toBe("stored");
    expect(await loads(app)).toBe(answers.length);
    await expect.poll(() => app.page.locator(".notice").count()).toBe(0);
  });

  it("without a key store: the notice and the key field say so; a typed key is used and not read over", async () => {
    const app = await start({ answers: { load_api_key: { failure: NO_STORE }, save_api_key: { failure: NO_STORE } } });
    const notice = app.page.locator(".notice");
    await expect.poll(() => lines(notice)).toEqual([en.keyStore.unavailableNotice, NO_STORE.detail, en.settings.open]);
    await notice.locator("button").click();
    const line = app.page.locator(".settings-modal .field").first().locator(".hint");
    expect(await lines(line)).toEqual([en.keyStore.sessionOnly, NO_STORE.detail]);
    await app.page.locator("#settings-api-key").fill("typed");
    await expect.poll(() => notice.count()).toBe(0);
    await expect.poll(async () => (await app.calls("list_galleries")).length).toBe(1);
    expect(await lines(line)).toEqual([en.keyStore.sessionOnly, NO_STORE.detail]);
    await awayAndBack(app);
    await app.settled();
    expect(await app.page.locator("#settings-api-key").inputValue()).toBe("typed");
    expect(await loads(app)).toBe(2);
  });

  it("a save refused by a locked keyring says what to do, in place of an unexpected error", async () => {
    const app = await start({ answers: { save_api_key: { failure: LOCKED } } });
    await app.page.locator(".notice button").click();
    await app.page.locator("#settings-api-key").fill("k");
    await expect.poll(() => lines(app.page.locator(".settings-modal .error").first())).toEqual([en.keyStore.lockedSave, LOCKED.detail]);
  });
});
