import { afterEach, describe, expect, it } from "vitest";
import type { App } from "../harness";
import { openCreate, publishButton, readyToPublish } from "./createFlow";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const stored = (a: App) =>
  a.page.evaluate(() => JSON.parse(localStorage.getItem("quillmere:publish-settings") ?? "null") as Record<string, unknown>);

describe("publish settings", () => {
  it("writes stored settings back in normalised form and at every change", async () => {
    app = await openCreate({}, {
      storage: {
        "quillmere:publish-settings": JSON.stringify({ opacity: 150, scale: 10, maxDimension: "900", position: "x", enabledFormats: ["PNG", "GIF"] }),
      },
    });
    await expect.poll(() => stored(app!)).toEqual({
      kind: "text",
      text: "© Your Name",
      logoPath: null,
      position: "bottomRight",
      opacity: 100,
      scale: 20,
      margin: 3,
      maxDimension: 1600,
      enabledFormats: ["PNG"],
    });
    await app.page.getByLabel("JPEG", { exact: true }).check();
    await app.page.getByPlaceholder("© Your Name").fill("© Ann");
    await expect.poll(() => stored(app!)).toMatchObject({ text: "© Ann", enabledFormats: ["PNG", "JPEG"] });
  });

  it("loads unreadable settings as defaults with the French placeholder text", async () => {
    app = await openCreate({}, { storage: { "quillmere:publish-settings": "{not json", "quillmere:lang": "fr" } });
    await expect.poll(async () => (await stored(app!)).text).toBe("© Votre nom");
  });

  it("sends a centred watermark's margin while its slider is disabled", async () => {
    app = await openCreate({}, { storage: { "quillmere:publish-settings": JSON.stringify({ margin: 7 }) } });
    await readyToPublish(app);
    await app.page.getByLabel("Position").selectOption("center");
    const margin = app.page.locator(".grid label.disabled");
    expect(await margin.textContent()).toContain("Margin: 7% (not applicable when centered)");
    expect(await margin.locator("input").isDisabled()).toBe(true);
    await publishButton(app).click();
    const [call] = await app.calls("publish_gallery");
    expect(call.args.preset).toMatchObject({ position: "center", margin: 0.07 });
  });

  it("picks a logo with the PNG filter and remembers its folder", async () => {
    app = await openCreate(
      { "plugin:dialog|open": { value: "/home/ann/brand/logo.png" } },
      { storage: { "quillmere:last-logo-dir": "/home/ann/old" } },
    );
    await app.page.getByLabel("Logo PNG").check();
    expect(await publishButton(app).isDisabled()).toBe(true);
    await app.page.getByRole("button", { name: /Choose a logo/ }).click();
    await expect.poll(() => app!.page.locator(".path", { hasText: "logo.png" }).count()).toBe(1);
    const [pick] = await app.calls("plugin:dialog|open");
    expect(pick.args.options).toMatchObject({
      directory: false,
      defaultPath: "/home/ann/old",
      filters: [{ name: "Logo PNG", extensions: ["png"] }],
    });
    expect(await app.page.evaluate(() => localStorage.getItem("quillmere:last-logo-dir"))).toBe("/home/ann/brand");
    expect(await stored(app)).toMatchObject({ kind: "logo", logoPath: "/home/ann/brand/logo.png" });
  });
});
