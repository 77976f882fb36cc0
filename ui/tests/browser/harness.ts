// Opens the built page in Debian's chromium with the stub shell (stubBridge.ts) in place of
// the native side. The page is served from its dist folder under a private origin; nothing
// else is reachable.
import { existsSync, readFileSync } from "node:fs";
import { extname, join, normalize, resolve } from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { installStub, type BridgeCommandName, type RecordedCall, type StubAnswer, type StubAnswers } from "./stubBridge";

export type { BridgeCommandName, StubAnswer, StubAnswers, RecordedCall };

export const ORIGIN = "http://quillmere.test";
const DIST = resolve(process.env.QUILLMERE_UI_DIST ?? join(__dirname, "../../dist"));
const CHROMIUM = process.env.QUILLMERE_CHROMIUM ?? "/usr/bin/chromium";
const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".json": "application/json",
};

export interface OpenAppOptions {
  /** Local storage entries present before the page loads. */
  storage?: Record<string, string>;
  /** The browser's own language (navigator.language(s)). */
  locale?: string;
  /** The shell's list of preferred languages. */
  languages?: string[];
  colorScheme?: "light" | "dark";
  /** Per-command stub answers: a value, a failure, or held until the test settles it. */
  answers?: StubAnswers;
  /** Install playwright's fake clock, paused, before the page loads (advance with app.page.clock.runFor). */
  fakeClock?: boolean;
  /** The stored API key that load_api_key answers (null: none). */
  apiKey?: string | null;
  viewport?: { width: number; height: number };
  /** Files answered in place of the built ones, by URL path. */
  files?: Record<string, { status: number; body: string; contentType?: string }>;
}

export interface App {
  page: Page;
  context: BrowserContext;
  /** The recorded calls, all or those of one command. */
  calls(cmd?: BridgeCommandName): Promise<RecordedCall[]>;
  /** Delivers an event on a channel to the page's subscribers. */
  emit(event: string, payload: unknown): Promise<void>;
  /** Answers the oldest held call of a command. */
  resolveHeld(cmd: BridgeCommandName, value: unknown): Promise<void>;
  rejectHeld(cmd: BridgeCommandName, failure: unknown): Promise<void>;
  heldCount(cmd: BridgeCommandName): Promise<number>;
  /**
   * Lets the page finish what is queued: answers already given are handled and rendered (React
   * schedules its work through posted messages too). It waits for turns of the page's message
   * queue, never for a length of time nor for timers (the fake clock holds those), so a slow
   * machine waits longer instead of checking early.
   */
  settled(): Promise<void>;
  /** Console errors and page errors seen so far. */
  errors: string[];
  close(): Promise<void>;
}

let browser: Promise<Browser> | undefined;

function launch(): Promise<Browser> {
  if (!existsSync(CHROMIUM)) throw new Error(`${CHROMIUM} is missing: apt-get install chromium`);
  if (!existsSync(join(DIST, "index.html"))) throw new Error(`${DIST}/index.html is missing: npm run build`);
  browser ??= chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return browser;
}

export async function closeBrowser(): Promise<void> {
  if (browser) await (await browser).close();
  browser = undefined;
}

function serveDist(path: string): { status: number; contentType?: string; body: Buffer | string } {
  const relative = normalize(decodeURIComponent(path === "/" ? "/index.html" : path)).replace(/^\/+/, "");
  const file = join(DIST, relative);
  if (!file.startsWith(DIST) || !existsSync(file)) return { status: 404, body: "not found" };
  return { status: 200, contentType: TYPES[extname(file)] ?? "application/octet-stream", body: readFileSync(file) };
}

export async function openApp(options: OpenAppOptions = {}): Promise<App> {
  const context = await (await launch()).newContext({
    locale: options.locale ?? "en-US",
    colorScheme: options.colorScheme ?? "light",
    viewport: options.viewport ?? { width: 900, height: 800 },
  });
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) return route.abort();
    const replaced = options.files?.[url.pathname];
    return route.fulfill(replaced ?? serveDist(url.pathname));
  });
  const answers: StubAnswers = {
    load_api_key: { value: options.apiKey ?? null },
    ...options.answers,
  };
  await context.addInitScript(installStub, { answers, languages: options.languages });
  if (options.storage) {
    await context.addInitScript((entries: Record<string, string>) => {
      if (sessionStorage.getItem("__seeded")) return;
      sessionStorage.setItem("__seeded", "1");
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, options.storage);
  }
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  if (options.fakeClock) {
    // Time stands still until the test moves it (page.clock.runFor).
    const epoch = Date.parse("2026-03-01T09:00:00Z");
    await page.clock.install({ time: epoch });
    await page.clock.pauseAt(epoch + 60_000);
  }
  await page.goto(`${ORIGIN}/`);
  await page.locator("main.container").waitFor();
  type StubWindow = {
    __stub: {
      calls: RecordedCall[];
      emit(e: string, p: unknown): void;
      settle(c: BridgeCommandName, a: StubAnswer): boolean;
      heldCount(c: BridgeCommandName): number;
    };
  };
  const settle = async (cmd: BridgeCommandName, answer: StubAnswer) => {
    const done = await page.evaluate(([c, a]) => (window as unknown as StubWindow).__stub.settle(c, a), [cmd, answer] as const);
    if (!done) throw new Error(`no held call of ${cmd}`);
  };
  return {
    page,
    context,
    calls: async (cmd) => {
      const all = await page.evaluate(() => (window as unknown as StubWindow).__stub.calls);
      return cmd === undefined ? all : all.filter((call) => call.cmd === cmd);
    },
    emit: (event, payload) =>
      page.evaluate(([e, p]) => (window as unknown as StubWindow).__stub.emit(e, p), [event, payload] as const),
    resolveHeld: (cmd, value) => settle(cmd, { value }),
    rejectHeld: (cmd, failure) => settle(cmd, { failure }),
    heldCount: (cmd) => page.evaluate((c) => (window as unknown as StubWindow).__stub.heldCount(c), cmd),
    settled: () =>
      page.evaluate(
        () =>
          new Promise<void>((done) => {
            const channel = new MessageChannel();
            let turns = 0;
            channel.port1.onmessage = () => {
              if ((turns += 1) < 20) channel.port2.postMessage(null);
              else done();
            };
            channel.port2.postMessage(null);
          }),
      ),
    errors,
    close: () => context.close(),
  };
}
