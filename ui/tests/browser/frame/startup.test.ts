import { describe, expect, it } from "vitest";
import { start } from "./session";

const cmds = async (app: Awaited<ReturnType<typeof start>>) => (await app.calls()).map((call) => call.cmd);

describe("start-up", () => {
  it("without a stored key shows the missing-key notice, asks the version and makes no key call", async () => {
    const app = await start({ fakeClock: true });
    await expect.poll(() => app.page.locator(".notice").textContent()).toContain("Enter your API key in Settings");
    await app.page.clock.runFor(3_700_000);
    expect(await app.page.title()).toBe("Quillmere");
    const seen = await cmds(app);
    expect(seen.slice(0, 5)).toEqual([
      "plugin:event|listen",
      "plugin:event|listen",
      "plugin:event|listen",
      "plugin:app|version",
      "load_api_key",
    ]);
    expect((await app.calls("plugin:event|listen")).map((call) => call.args.event)).toEqual([
      "watermark://publish-progress",
      "watermark://selection-export-progress",
      "watermark://annotation-download-progress",
    ]);
    expect(seen).not.toContain("get_account_plan");
    expect(seen).not.toContain("list_galleries");
    expect(await app.page.locator(".tab.active").textContent()).toBe("Create a gallery");
    expect(app.errors).toEqual([]);
  });

  it("with a stored key loads the galleries at once and checks the key once 400 ms later", async () => {
    const app = await start({ apiKey: "  key-1\n", fakeClock: true });
    await expect.poll(async () => (await app.calls("list_galleries")).length).toBe(1);
    expect(await app.calls("get_account_plan")).toEqual([]);
    await app.page.clock.runFor(399);
    expect(await app.calls("get_account_plan")).toEqual([]);
    await app.page.clock.runFor(1);
    const checks = await app.calls("get_account_plan");
    expect(checks).toHaveLength(1);
    expect(checks[0].args.apiKey).toBe("key-1");
    expect(await app.calls("list_galleries")).toHaveLength(1);
    await expect.poll(() => app.page.locator(".notice").count()).toBe(0);
  });

  it("shows no notice until the stored key has been read", async () => {
    const app = await start({ answers: { load_api_key: { hold: true } } });
    await expect.poll(() => app.heldCount("load_api_key")).toBe(1);
    expect(await app.page.locator(".notice").count()).toBe(0);
    await app.resolveHeld("load_api_key", "stored");
    await expect.poll(async () => (await app.calls("list_galleries")).length).toBe(1);
    expect(await app.page.locator(".notice").count()).toBe(0);
  });

  it("a right click opens no context menu, in text fields too", async () => {
    const app = await start();
    await app.page.locator(".notice button").click();
    const prevented = await app.page.evaluate(() =>
      ["main", "#settings-api-key"].map((selector) => {
        const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
        document.querySelector(selector)!.dispatchEvent(event);
        return event.defaultPrevented;
      }),
    );
    expect(prevented).toEqual([true, true]);
  });
});

describe("language", () => {
  it.each([
    ["stored es over a French system", { storage: { "quillmere:lang": "es" }, languages: ["fr-FR", "fr"] }, "Crear una galería", "es"],
    ["de-DE then pt-BR", { languages: ["de-DE", "pt-BR"], locale: "de-DE" }, "Criar uma galeria", "pt-BR"],
    ["only de-DE", { languages: ["de-DE"], locale: "de-DE" }, "Create a gallery", "en"],
    ["the web view's own language", { locale: "fr-CA" }, "Créer une galerie", "fr-CA"],
  ])("%s", async (_name, options, createTab, stored) => {
    const app = await start(options);
    expect(await app.page.locator(".tab").first().textContent()).toBe(createTab);
    expect(await app.page.evaluate(() => localStorage.getItem("quillmere:lang"))).toBe(stored);
  });

  it("Help opens the help page of the exact language code, English for a regional one", async () => {
    for (const [languages, help] of [[["pt-BR"], "/en/help.html"], [["pt"], "/pt/ajuda.html"]] as const) {
      const app = await start({ languages: [...languages] });
      await app.page.getByRole("button", { name: "Menu" }).click();
      await app.page.getByRole("menuitem").nth(2).click();
      const opened = await app.calls("plugin:opener|open_url");
      expect(opened).toHaveLength(1);
      expect(String(opened[0].args.url)).toMatch(new RegExp(`^https?://[^/]+${help.replace(/\./g, "\\.")}$`));
      expect(await app.page.locator(".menu-list").count()).toBe(0);
      await app.close();
    }
  });
});
