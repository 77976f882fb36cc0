import { afterEach, describe, expect, it } from "vitest";
import { openApp, type App } from "../harness";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

describe("start-up", () => {
  it("without a stored key shows the missing-key notice, asks the version and makes no key call", async () => {
    app = await openApp();
    await expect.poll(() => app!.page.locator(".notice").textContent()).toContain("Enter your API key in Settings");
    expect(await app.page.title()).toBe("Quillmere");
    const cmds = (await app.calls()).map((call) => call.cmd);
    expect(cmds).toContain("plugin:app|version");
    expect(cmds).not.toContain("get_account_plan");
    expect(cmds).not.toContain("list_galleries");
    expect(app.errors).toEqual([]);
  });
});
