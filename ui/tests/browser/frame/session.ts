// One app per test, closed after it.
import { afterEach } from "vitest";
import { openApp, type App, type OpenAppOptions } from "../harness";

let current: App | undefined;
afterEach(async () => {
  await current?.close();
  current = undefined;
});

export async function start(options: OpenAppOptions = {}): Promise<App> {
  current = await openApp(options);
  return current;
}

export const UNAUTHORIZED = { code: "unauthorized" };

/** An app opened by another helper, closed after the test like one from start(). */
export async function track(opening: Promise<App>): Promise<App> {
  current = await opening;
  return current;
}
