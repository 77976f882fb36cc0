import { describe, expect, it } from "vitest";
import { ConflictQueue, type ConflictChoice, type ConflictPrompt } from "../../../src/manage/conflicts";

function queue() {
  const shown: (ConflictPrompt | null)[] = [];
  const q = new ConflictQueue((p) => shown.push(p));
  const current = () => shown[shown.length - 1] ?? null;
  return { q, current };
}

async function answerAll(q: ConflictQueue, choices: ConflictChoice[]) {
  for (const c of choices) q.answer(c);
}

describe("conflict questions", () => {
  it("settles an empty list at once without a dialog", async () => {
    const { q, current } = queue();
    await expect(q.ask([])).resolves.toEqual({ overwrite: [], skip: [] });
    expect(current()).toBeNull();
  });

  it.each<[string, string[], ConflictChoice[], unknown]>([
    ["skip all", ["a", "b", "c"], ["skip", "skip", "skip"], { overwrite: [], skip: ["a", "b", "c"] }],
    ["mixed, in answer order", ["a", "b", "c"], ["overwrite", "skip", "overwrite"], { overwrite: ["a", "c"], skip: ["b"] }],
    ["a repeated name is asked twice", ["a", "a"], ["skip", "overwrite"], { overwrite: ["a"], skip: ["a"] }],
    ["cancel on the third of five", ["a", "b", "c", "d", "e"], ["overwrite", "skip", "cancel"], null],
  ])("%s", async (_, names, choices, result) => {
    const { q, current } = queue();
    const answer = q.ask(names);
    expect(current()).toMatchObject({ index: 0, fileNames: names });
    await answerAll(q, choices);
    await expect(answer).resolves.toEqual(result);
    expect(current()).toBeNull();
  });

  it("shows the position of the asked name and ignores answers without a dialog", async () => {
    const { q, current } = queue();
    q.answer("skip");
    const answer = q.ask(["a", "b"]);
    q.answer("skip");
    expect(current()).toMatchObject({ index: 1, skip: ["a"] });
    q.answer("overwrite");
    await expect(answer).resolves.toEqual({ overwrite: ["b"], skip: ["a"] });
  });

  it("queues a second request until the first is answered", async () => {
    const { q, current } = queue();
    const first = q.ask(["a"]);
    const second = q.ask(["x", "y"]);
    expect(current()?.fileNames).toEqual(["a"]);
    q.answer("overwrite");
    await expect(first).resolves.toEqual({ overwrite: ["a"], skip: [] });
    expect(current()?.fileNames).toEqual(["x", "y"]);
    q.answer("cancel");
    await expect(second).resolves.toBeNull();
    expect(current()).toBeNull();
  });

  it("cancels the shown and the waiting requests at once", async () => {
    const { q, current } = queue();
    const first = q.ask(["a"]);
    const second = q.ask(["b"]);
    q.cancelAll();
    await expect(Promise.all([first, second])).resolves.toEqual([null, null]);
    expect(current()).toBeNull();
  });
});
