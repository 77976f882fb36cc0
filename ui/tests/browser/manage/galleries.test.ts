import { afterEach, describe, expect, it } from "vitest";
import { openApp, type App } from "../harness";
import { en, gone, hasText, openManage, openRow, row, shows, summary } from "./manageApp";

let app: App | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

const FOLDERS = "quillmere:gallery-source-folders";

describe("gallery list", () => {
  it("builds only the rows in view of 5,000 galleries and returns to the top when filtered or shown again", async () => {
    const many = Array.from({ length: 5000 }, (_, i) =>
      summary(`g${i}`, { name: `Gallery ${i}`, clientReference: i % 3 === 0 ? `REF-${i}` : "" }),
    );
    app = await openManage(many);
    const page = app.page;
    const rows = page.locator(".gallery-row");
    await expect.poll(() => rows.count()).toBeGreaterThan(0);
    expect(await rows.count()).toBeLessThanOrEqual(15);
    expect(await page.locator(".gallery-list-sizer").evaluate((e) => e.getBoundingClientRect().height)).toBe(
      Math.ceil(5000 / 3) * 72 + (5000 - Math.ceil(5000 / 3)) * 56,
    );

    await page.locator(".gallery-list").evaluate((e) => (e.scrollTop = e.scrollHeight));
    await shows(row(app, "Gallery 4999"));
    expect(await rows.count()).toBeLessThanOrEqual(15);
    await openRow(app, "Gallery 4999");
    await hasText(page.locator(".gallery-row.active"), "Shown below");

    await page.getByPlaceholder("Filter by name or reference…").fill("ref-3");
    expect(await page.locator(".gallery-list").evaluate((e) => e.scrollTop)).toBe(0);
    await shows(row(app, "Gallery 3"));
    await page.getByPlaceholder("Filter by name or reference…").fill("   ");
    // Row i starts at 56 i + 16 ceil(i / 3): row 1826 at 112,000 px.
    await page.locator(".gallery-list").evaluate((e) => (e.scrollTop = 112_000));
    await shows(row(app, "Gallery 1826"));

    await page.getByRole("tab", { name: "Create a gallery" }).click();
    await page.getByRole("tab", { name: "Manage galleries" }).click();
    expect(await page.locator(".gallery-list").evaluate((e) => e.scrollTop)).toBe(0);
    await shows(row(app, "Gallery 0"));
    expect(app.errors).toEqual([]);
  }, 120_000);

  it("ignores a list answered for a key that has since changed", async () => {
    app = await openManage([], { answers: { list_galleries: [{ hold: true }, { value: [summary("new")] }] } });
    await app.page.getByRole("button", { name: "Menu" }).click();
    await app.page.getByRole("menuitem", { name: "Settings" }).click();
    await app.page.locator("#settings-api-key").fill("key-2");
    await expect.poll(() => app!.calls("list_galleries")).toHaveLength(2);
    await shows(row(app, "Gallery new"));
    await app.resolveHeld("list_galleries", [summary("stale")]);
    await app.settled();
    expect(await row(app, "Gallery stale").count()).toBe(0);
    expect(await row(app, "Gallery new").count()).toBe(1);
    expect((await app.calls("list_galleries")).map((call) => call.args.apiKey)).toEqual(["key-1", "key-2"]);
  });

  it("shows the row texts, the empty and no-match hints, and the locked-only filter", async () => {
    app = await openManage([
      summary("a", { name: "Anna", clientReference: "R-1", targetSelectionCount: 5, annotatedCount: 1, lockedAt: "x" }),
      summary("b", { name: "Ben", annotatedCount: 3 }),
    ]);
    const page = app.page;
    await hasText(row(app, "Anna"), "Client ref.: R-1");
    await hasText(row(app, "Anna"), "2/10 selected · target: 5 · 1 comment · Locked");
    await hasText(row(app, "Ben"), "2/10 selected · 3 comments");
    await page.getByLabel("Locked galleries only").check();
    await gone(row(app, "Ben"));
    await page.getByPlaceholder("Filter by name or reference…").fill("zz");
    await shows(page.getByText("No gallery matches this filter."));
  });

  it.each([
    ["es-ES", 800, "Galería a", "Bloqueada", "Se muestra abajo"],
    ["pt-BR", 560, "Galeria a", "Bloqueada", "Exibida abaixo"],
  ])("in %s at %i px a long state line wraps inside its row and the rows below make room", async (locale, width, name, locked, active) => {
    const full = { selectedCount: 120, photoCount: 480, targetSelectionCount: 150, annotatedCount: 1234, lockedAt: "2024-05-01" };
    const galleries = [
      summary("a", { name, ...full }),
      summary("b"),
      summary("c", { name: "Galería c", clientReference: "REF-c", ...full }),
      summary("d"),
    ];
    app = await openApp({ apiKey: "k", locale, viewport: { width, height: 700 }, answers: { list_galleries: { value: galleries } } });
    await app.page.locator(".tabs .tab").nth(1).click();
    await app.page.locator(".gallery-row").first().click({ position: { x: 12, y: 12 } });
    await hasText(app.page.locator(".gallery-row.active"), active);
    await app.settled();
    const layout = await app.page.locator(".gallery-list-sizer").evaluate((sizer) => {
      const rows = [...sizer.querySelectorAll<HTMLElement>(".gallery-row")].map((row) => {
        const line = row.querySelector<HTMLElement>(".gallery-info > .hint:last-child")!;
        const box = row.getBoundingClientRect();
        const text = line.getBoundingClientRect();
        return {
          text: line.innerText,
          lines: Math.round(text.height / parseFloat(getComputedStyle(line).lineHeight)),
          cut: line.scrollWidth > line.clientWidth || text.top < box.top || text.bottom > box.bottom,
          top: box.top,
          bottom: box.bottom,
        };
      });
      return { rows, height: sizer.getBoundingClientRect().height, top: sizer.getBoundingClientRect().top };
    });
    const [a, b, c, d] = layout.rows;
    expect(a.text).toContain(locked);
    expect(a.text).toContain(active);
    expect(a.lines).toBeGreaterThan(1);
    expect(layout.rows.map((row) => row.cut)).toEqual([false, false, false, false]);
    // Each row starts where the one above ends, and the list is as tall as its rows.
    expect([b.top, c.top, d.top]).toEqual([a.bottom, b.bottom, c.bottom]);
    expect(layout.top + layout.height).toBe(d.bottom);
  });

  it("scrolling up through rows that wrap as they are built keeps the rows in view where they were", async () => {
    const full = { selectedCount: 120, photoCount: 480, targetSelectionCount: 150, annotatedCount: 1234, lockedAt: "2024-05-01" };
    const galleries = Array.from({ length: 400 }, (_, i) => summary(`g${i}`, { name: `Galeria ${i}`, ...full }));
    app = await openApp({ apiKey: "k", locale: "pt-BR", viewport: { width: 560, height: 700 }, answers: { list_galleries: { value: galleries } } });
    await app.page.locator(".tabs .tab").nth(1).click();
    const list = app.page.locator(".gallery-list");
    await list.locator(".gallery-row").first().waitFor();
    // The row at the top of the view, and how far below the box's top it stands.
    const topRow = () =>
      list.evaluate((box) => {
        const edge = box.getBoundingClientRect().top + 1;
        const rows = [...box.querySelectorAll<HTMLElement>(".gallery-row")];
        const row = rows.find((r) => r.getBoundingClientRect().top <= edge && r.getBoundingClientRect().bottom > edge);
        return row ? { label: row.getAttribute("aria-label"), at: row.getBoundingClientRect().top - box.getBoundingClientRect().top, height: row.offsetHeight } : null;
      });
    await list.evaluate((box) => (box.scrollTop = 12_000));
    await app.settled();
    // On a busy machine the rows of the new place may come a frame or more later.
    await expect.poll(topRow).not.toBeNull();
    const before = (await topRow())!;
    expect(before.height).toBeGreaterThan(56);
    await list.evaluate((box) => (box.scrollTop -= 150));
    await app.settled();
    const after = await list.evaluate(
      (box, label) => {
        const row = box.querySelector<HTMLElement>(`.gallery-row[aria-label="${label}"]`)!;
        return row.getBoundingClientRect().top - box.getBoundingClientRect().top;
      },
      before.label,
    );
    expect(after).toBeCloseTo(before.at + 150, 0);
  });

  it("opens a gallery with its stored source folder, or none; a chosen folder is stored for that id only", async () => {
    app = await openManage([summary("a"), summary("b")], {
      storage: { [FOLDERS]: '{"a":"/photos/a"}' },
      answers: { "plugin:dialog|open": { value: "/photos/b" }, fetch_selections: { value: [] } },
    });
    const page = app.page;
    await openRow(app, "Gallery a");
    await hasText(page.locator(".card").nth(1), "/photos/a");
    expect(await page.getByRole("link", { name: "Gallery a ↗" }).getAttribute("href")).toMatch(/\/g\/tok-a$/);
    await openRow(app, "Gallery b");
    await shows(page.getByText("No folder chosen"));
    await page.getByRole("button", { name: en("selections.pickSource") }).click();
    await hasText(page.locator(".card").nth(1), "/photos/b");
    expect(JSON.parse((await page.evaluate((k) => localStorage.getItem(k), FOLDERS))!)).toEqual({
      a: "/photos/a",
      b: "/photos/b",
    });
    const fetches = await app.calls("fetch_selections");
    expect(fetches.map((c) => c.args)).toEqual([
      { serverUrl: expect.any(String), galleryId: "a", apiKey: "key-1" },
      { serverUrl: expect.any(String), galleryId: "b", apiKey: "key-1" },
    ]);
  });
});

describe("delete and unlock", () => {
  it("deletes the active gallery once however fast the button is clicked, and empties the selections card", async () => {
    app = await openManage([summary("a"), summary("b")], {
      storage: { [FOLDERS]: '{"a":"/photos/a"}' },
      answers: { delete_gallery: { hold: true }, list_galleries: [{ value: [summary("a"), summary("b")] }, { value: [summary("b")] }] },
    });
    const page = app.page;
    await openRow(app, "Gallery a");
    await row(app, "Gallery a").getByRole("button", { name: "Delete" }).click();
    await shows(page.getByText('Permanently delete gallery "Gallery a"'));
    // Two clicks in one task: the second finds the confirmation already closed.
    await page.locator(".modal button.danger").evaluate((b: HTMLElement) => {
      b.click();
      b.click();
    });
    expect(await row(app, "Gallery a").getByRole("button", { name: "Deleting…" }).isDisabled()).toBe(true);
    expect(await app.heldCount("delete_gallery")).toBe(1);
    await app.resolveHeld("delete_gallery", null);
    await gone(row(app, "Gallery a"));
    await gone(page.getByText("Gallery:"));
    await gone(page.getByRole("button", { name: en("selections.pickSource") }));
    expect((await app.calls("delete_gallery")).map((c) => c.args.galleryId)).toEqual(["a"]);
    expect(await page.evaluate((k) => localStorage.getItem(k), FOLDERS)).toContain("/photos/a");
  });

  it("keeps the active gallery when another is deleted; Escape and Cancel close the confirmation; a failure shows", async () => {
    app = await openManage([summary("a"), summary("b")], {
      answers: { delete_gallery: { failure: { code: "galleryDeleteFailed", detail: "boom" } } },
    });
    const page = app.page;
    await openRow(app, "Gallery a");
    await row(app, "Gallery b").getByRole("button", { name: "Delete" }).click();
    await page.keyboard.press("Escape");
    await gone(page.locator(".modal"));
    await row(app, "Gallery b").getByRole("button", { name: "Delete" }).click();
    await page.locator(".modal").getByRole("button", { name: "Cancel" }).click();
    expect(await app.calls("delete_gallery")).toEqual([]);
    await row(app, "Gallery b").getByRole("button", { name: "Delete" }).click();
    await page.locator(".modal").getByRole("button", { name: "Delete" }).click();
    await shows(page.getByText("Could not delete the gallery (boom)"));
    await hasText(page.locator(".gallery-row.active"), "Gallery a");
  });

  it("unlocks the active locked gallery, and shows a failed unlock under the notice that stays", async () => {
    const locked = summary("a", { lockedAt: "2024-06-01" });
    app = await openManage([locked], {
      answers: {
        unlock_gallery: [{ failure: { code: "galleryUnlockFailed", detail: "nope" } }, { value: null }],
        list_galleries: [{ value: [locked] }, { value: [summary("a")] }],
      },
    });
    const page = app.page;
    await openRow(app, "Gallery a");
    const notice = page.locator(".notice", { hasText: "The gallery is locked." });
    await notice.getByRole("button", { name: "Unlock" }).click();
    await shows(page.getByText('again for "Gallery a".'));
    await page.locator(".modal").getByRole("button", { name: "Unlock" }).click();
    await shows(page.getByText("Could not unlock the gallery (nope)"));
    await shows(notice);
    await notice.getByRole("button", { name: "Unlock" }).click();
    await page.locator(".modal").getByRole("button", { name: "Unlock" }).click();
    await gone(notice);
    expect((await app.calls("unlock_gallery")).map((c) => c.args.galleryId)).toEqual(["a", "a"]);
  });
});
