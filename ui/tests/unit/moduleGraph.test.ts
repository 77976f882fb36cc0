// The UI's modules import one another without a circle: a module never reaches itself through
// its imports, type-only imports included. They are also layered: a module imports its own folder
// and the layers below its own, never a layer above nor another folder of its own layer.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const SRC = resolve(__dirname, "../../src");

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !name.endsWith(".d.ts") ? [path] : [];
  });
}

/**
 * The file a relative specifier names (scripts, styles, texts, images), or null for packages. A
 * query or fragment ("?raw", "?url", "#x") names the same file.
 */
function resolveImport(from: string, specifier: string): string | null {
  if (!specifier.startsWith(".")) return null;
  const base = resolve(dirname(from), specifier.replace(/[?#].*$/s, ""));
  if (existsSync(base) && statSync(base).isFile()) return base;
  const candidates = [`${base}.ts`, `${base}.tsx`, join(base, "index.ts"), join(base, "index.tsx")];
  return candidates.find((file) => existsSync(file)) ?? null;
}

/** Each module's imports among the given files. */
function importGraph(files: readonly string[]): Map<string, string[]> {
  return new Map(
    files.map((file) => {
      const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, true);
      const targets = importedFiles.map(({ fileName }) => resolveImport(file, fileName));
      return [file, targets.filter((target): target is string => target !== null)];
    }),
  );
}

/** One circle of imports for each module that starts one not yet reported, as a path back to its start. */
function importCircles(graph: ReadonlyMap<string, readonly string[]>): string[][] {
  const circles: string[][] = [];
  const done = new Set<string>();
  const visit = (file: string, path: string[]) => {
    const at = path.indexOf(file);
    if (at >= 0) {
      circles.push([...path.slice(at), file]);
      return;
    }
    if (done.has(file)) return;
    path.push(file);
    for (const target of graph.get(file) ?? []) visit(target, path);
    path.pop();
    done.add(file);
  };
  for (const file of graph.keys()) visit(file, []);
  return circles;
}

/**
 * The layers from the top, each a list of the folders (or files) directly under src/.
 * - The entry renders the app and is the only module that sets up the texts and loads the
 *   stylesheet: i18n and styles sit beside app, and the tabs take their texts through
 *   react-i18next, never from i18n/.
 * - create and manage are the two tabs; neither imports the other.
 * - bridge is the page's one way to the native side, below the tabs that call it.
 * - frame holds what every layer shares; assets are files imported as URLs and import nothing.
 */
const LAYERS: readonly (readonly string[])[] = [
  ["main.tsx"],
  ["app", "i18n", "styles"],
  ["create", "manage"],
  ["bridge"],
  ["frame", "assets"],
];

/** The folder (or top-level file) of a path relative to src/, and its layer from the top. */
function placeOf(path: string): { folder: string; layer: number } {
  const folder = path.split("/")[0];
  const layer = LAYERS.findIndex((folders) => folders.includes(folder));
  if (layer < 0) throw new Error(`${path} sits in no layer`);
  return { folder, layer };
}

/** Each import, as "from → to", that reaches a higher layer or another folder of the same layer. */
function upwardImports(graph: ReadonlyMap<string, readonly string[]>): string[] {
  return [...graph].flatMap(([from, targets]) => {
    const source = placeOf(from);
    return targets
      .filter((to) => {
        const target = placeOf(to);
        return target.folder !== source.folder && target.layer <= source.layer;
      })
      .map((to) => `${from} → ${to}`);
  });
}

/** The graph with every path relative to src/. */
function relativeGraph(graph: ReadonlyMap<string, readonly string[]>): Map<string, string[]> {
  const fromSrc = (file: string) => relative(SRC, file);
  return new Map([...graph].map(([file, targets]) => [fromSrc(file), targets.map(fromSrc)]));
}

describe("module graph", () => {
  it("finds a circle of three and a module importing itself, and none in a tree", () => {
    const graph = new Map([
      ["a", ["b"]],
      ["b", ["c", "d"]],
      ["c", ["a"]],
      ["d", []],
      ["e", ["e"]],
    ]);
    expect(importCircles(graph)).toEqual([["a", "b", "c", "a"], ["e", "e"]]);
    expect(importCircles(new Map([["a", ["b", "c"]], ["b", ["c"]], ["c", []]]))).toEqual([]);
  });

  it("resolves a specifier with a query or fragment to the file it names", () => {
    const from = join(SRC, "frame/links.ts");
    const app = join(SRC, "app/App.tsx");
    const cases: [string, string | null][] = [
      ["../app/App.tsx", app],
      ["../app/App.tsx?raw", app],
      ["../app/App.tsx?url", app],
      ["../app/App?raw", app],
      ["../app/App.tsx#part", app],
      ["../app/App.tsx?worker&inline#x", app],
      ["../assets/app-icon.png?url", join(SRC, "assets/app-icon.png")],
      ["react?raw", null],
    ];
    expect(cases.map(([specifier]) => [specifier, resolveImport(from, specifier)])).toEqual(cases);
  });

  it("the UI's sources import one another without a circle", () => {
    const graph = importGraph(sourceFiles(SRC));
    expect(graph.size).toBeGreaterThan(50);
    const circles = importCircles(graph).map((circle) => circle.map((file) => relative(SRC, file)).join(" → "));
    expect(circles).toEqual([]);
  });

  it("reports imports that go up a layer or across the tabs, and none that go down or stay in a folder", () => {
    const graph = new Map([
      ["main.tsx", ["app/App.tsx", "i18n/index.ts", "styles/app.css"]],
      ["app/App.tsx", ["app/ops.ts", "create/CreateTab.tsx", "frame/links.ts", "assets/icon.png"]],
      ["create/CreateTab.tsx", ["bridge/commands.ts", "app/ops.ts", "manage/types.ts"]],
      ["bridge/commands.ts", ["bridge/native.ts", "frame/constants.ts", "create/rules.ts"]],
      ["frame/links.ts", ["bridge/native.ts", "frame/constants.ts"]],
      ["i18n/index.ts", ["i18n/locales/en.json", "frame/storage.ts", "app/ops.ts"]],
    ]);
    expect(upwardImports(graph)).toEqual([
      "create/CreateTab.tsx → app/ops.ts",
      "create/CreateTab.tsx → manage/types.ts",
      "bridge/commands.ts → create/rules.ts",
      "frame/links.ts → bridge/native.ts",
      "i18n/index.ts → app/ops.ts",
    ]);
    expect(() => upwardImports(new Map([["util/x.ts", []]]))).toThrow("util/x.ts sits in no layer");
  });

  it("the UI's sources import only their own folder and the layers below", () => {
    expect(upwardImports(relativeGraph(importGraph(sourceFiles(SRC))))).toEqual([]);
  });
});
