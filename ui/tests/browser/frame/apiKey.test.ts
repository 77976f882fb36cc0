import { describe, expect, it } from "vitest";
import type { App, BridgeCommandName } from "../harness";
import { start, UNAUTHORIZED } from "./session";

async function openKeyField(app: App) {
  await app.page.getByRole("button", { name: "Menu" }).click();
  await app.page.getByRole("menuitem", { name: "Settings" }).click();
  return app.page.locator("#settings-api-key");
}

const count = async (app: App, cmd: BridgeCommandName) => (await app.calls(cmd)).length;

describe("the key's life", () => {
  it("typed one character at a time: one reload and one check, 400 ms after the last keystroke; hourly after", async () => {
    const app = await start({ fakeClock: true });
    const field = await openKeyField(app);
    for (const character of "abc") {
      await field.press(character);
      await app.page.clock.runFor(300);
    }
    expect(await count(app, "get_account_plan")).toBe(0);
    expect(await count(app, "list_galleries")).toBe(0);
    await app.page.clock.runFor(100);
    expect(await count(app, "list_galleries")).toBe(1);
    expect(await count(app, "get_account_plan")).toBe(1);
    await app.page.clock.runFor(3_600_000 - 400 - 1);
    expect(await count(app, "get_account_plan")).toBe(1);
    await app.page.clock.runFor(1);
    expect(await count(app, "get_account_plan")).toBe(2);
    expect(await count(app, "list_galleries")).toBe(1);
    // Every key command is given the trimmed key; the store keeps the key as typed.
    expect((await app.calls("save_api_key")).at(-1)!.args).toEqual({ apiKey: "abc" });
  });

  it("clearing the key and typing the same key again checks it without reloading the galleries", async () => {
    const app = await start({ apiKey: "k1", fakeClock: true });
    const field = await openKeyField(app);
    await app.page.clock.runFor(400);
    expect([await count(app, "list_galleries"), await count(app, "get_account_plan")]).toEqual([1, 1]);
    await field.fill("");
    await expect.poll(() => app.page.locator(".notice").textContent()).toContain("Enter your API key");
    await app.page.clock.runFor(3_600_000);
    expect(await count(app, "get_account_plan")).toBe(1);
    await field.fill("k1 ");
    await app.page.clock.runFor(400);
    expect([await count(app, "list_galleries"), await count(app, "get_account_plan")]).toEqual([1, 2]);
  });

  it("unauthorized shows the invalid-key notice; another failure keeps it; a success removes it", async () => {
    const app = await start({
      apiKey: "k1",
      fakeClock: true,
      answers: {
        get_account_plan: [{ failure: UNAUTHORIZED }, { failure: { code: "accountPlanFetchFailed", detail: "x" } }, { value: { plan: "pro" } }],
      },
    });
    const notice = app.page.locator(".notice");
    await app.page.clock.runFor(400);
    await expect.poll(() => notice.textContent()).toContain("Your API key is invalid");
    await app.page.clock.runFor(3_600_000);
    await expect.poll(() => count(app, "get_account_plan")).toBe(2);
    expect(await notice.textContent()).toContain("Your API key is invalid");
    await app.page.clock.runFor(3_600_000);
    await expect.poll(() => notice.count()).toBe(0);
  });

  it("drops a key check answered after the key changed", async () => {
    const app = await start({ apiKey: "old", fakeClock: true, answers: { get_account_plan: [{ hold: true }, { value: {} }] } });
    const field = await openKeyField(app);
    await app.page.clock.runFor(400);
    await field.fill("new");
    await app.rejectHeld("get_account_plan", UNAUTHORIZED);
    await app.settled();
    expect(await app.page.locator(".notice").count()).toBe(0);
  });

  it("moves a legacy stored key into the credential store, and keeps it when that save fails", async () => {
    const moved = await start({ storage: { "quillmere:api-key": "legacy" } });
    await expect.poll(() => moved.calls("save_api_key")).toEqual([{ cmd: "save_api_key", args: { apiKey: "legacy" } }]);
    await expect.poll(() => moved.page.evaluate(() => localStorage.getItem("quillmere:api-key"))).toBeNull();
    expect(await moved.calls("load_api_key")).toEqual([]);
    await moved.close();

    const kept = await start({
      storage: { "quillmere:api-key": "legacy" },
      answers: { save_api_key: { failure: "credential store error: no keyring" } },
    });
    await expect.poll(() => kept.calls("save_api_key")).toHaveLength(1);
    expect(await kept.page.evaluate(() => localStorage.getItem("quillmere:api-key"))).toBe("legacy");
    await openKeyField(kept);
    expect(await kept.page.locator(".settings-modal .error").first().textContent()).toContain("no keyring");
  });

  it("saves one key at a time and ends with the latest text", async () => {
    const app = await start({ answers: { save_api_key: { hold: true } } });
    const field = await openKeyField(app);
    await field.fill("a");
    await field.fill("ab");
    await field.fill("abc");
    await expect.poll(() => app.heldCount("save_api_key")).toBe(1);
    await app.resolveHeld("save_api_key", null);
    await expect.poll(() => app.heldCount("save_api_key")).toBe(1);
    await app.rejectHeld("save_api_key", "credential store error: gone");
    expect((await app.calls("save_api_key")).map((call) => call.args.apiKey)).toEqual(["a", "abc"]);
    await expect.poll(() => app.page.locator(".settings-modal .error").first().textContent()).toContain("gone");
  });
});
