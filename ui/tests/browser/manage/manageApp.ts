// Opens the app with a stored key on the Manage tab, with galleries and per-gallery photo lists.
import { expect } from "vitest";
import english from "../../../src/i18n/locales/en.json";
import { openApp, type App, type OpenAppOptions, type StubAnswers } from "../harness";

export const EXPORT_CHANNEL = "watermark://selection-export-progress";
export const DOWNLOAD_CHANNEL = "watermark://annotation-download-progress";

export function summary(id: string, extra: Record<string, unknown> = {}) {
  return {
    id,
    name: `Gallery ${id}`,
    accessToken: `tok-${id}`,
    createdAt: "2024-01-01T00:00:00Z",
    photoCount: 10,
    selectedCount: 2,
    annotatedCount: 0,
    clientReference: null,
    targetSelectionCount: null,
    lockedAt: null,
    style: "aurore",
    ...extra,
  };
}

export function photo(fileName: string, annotation: Record<string, unknown> = {}) {
  return { id: `id-${fileName}`, fileName, annotation };
}

export async function openManage(
  galleries: unknown[],
  options: OpenAppOptions & { answers?: StubAnswers } = {},
): Promise<App> {
  const app = await openApp({
    apiKey: "key-1",
    ...options,
    answers: { list_galleries: { value: galleries }, get_account_plan: { value: "pro" }, ...options.answers },
  });
  await app.page.getByRole("tab", { name: "Manage galleries" }).click();
  return app;
}

export function row(app: App, name: string) {
  return app.page.getByRole("button", { name: `View selections: ${name}`, exact: true });
}

// Clicks a row near its top left corner, on the gallery's texts rather than its Delete button.
export function openRow(app: App, name: string) {
  return row(app, name).click({ position: { x: 12, y: 12 } });
}

// Opens a gallery whose source folder is stored, then chooses the export folder.
export async function openWithFolders(app: App, name: string) {
  await openRow(app, name);
  await app.page.getByRole("button", { name: en("selections.pickOutput") }).click();
}

type Locator = App["page"] extends { locator(s: string): infer L } ? L : never;

export const shows = (locator: Locator) => locator.waitFor({ state: "visible", timeout: 15_000 });
export const gone = (locator: Locator) => locator.waitFor({ state: "detached", timeout: 15_000 });
export const hasText = (locator: Locator, text: string) =>
  expect.poll(() => locator.innerText(), { timeout: 15_000 }).toContain(text);

// An English label whose wording the text table decides.
export function en(key: string): string {
  const [section, name] = key.split(".");
  return (english as Record<string, Record<string, string>>)[section][name];
}
