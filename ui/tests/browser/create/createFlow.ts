// Shared steps of the Create tab's browser tests: a stored key, a picked folder and a named gallery.
import { openApp, type App, type OpenAppOptions, type StubAnswers } from "../harness";

export const PUBLISH_PROGRESS = "watermark://publish-progress";
export const FOLDER = "/home/ann/shoot";

export function images(count: number): { path: string; fileName: string }[] {
  return Array.from({ length: count }, (_, i) => ({ path: `${FOLDER}/p${i + 1}.jpg`, fileName: `p${i + 1}.jpg` }));
}

export async function openCreate(
  answers: StubAnswers = {},
  options: OpenAppOptions = {},
): Promise<App> {
  return openApp({
    apiKey: " key-1 ",
    ...options,
    answers: {
      "plugin:dialog|open": { value: FOLDER },
      list_images: { value: images(3) },
      publish_gallery: { hold: true },
      get_account_plan: { value: "pro" },
      list_galleries: { value: [] },
      ...answers,
    },
  });
}

/** Picks the folder, names the gallery and waits until Publish is available. */
export async function readyToPublish(app: App, name = "Alice & Bob"): Promise<void> {
  const { page } = app;
  await pickFolderButton(app).click();
  await page.getByLabel("Gallery name").fill(name);
  await page.waitForFunction(() =>
    [...document.querySelectorAll("button.primary")].some((button) => !(button as HTMLButtonElement).disabled),
  );
}

export const pickFolderButton = (app: App) => app.page.locator(".card").first().locator("button");
export const publishButton = (app: App) => app.page.locator("button.primary");
export const logLines = (app: App) => app.page.locator(".log > div").allTextContents();
