import { describe, expect, it } from "vitest";
import {
  appendTaskLog,
  failTask,
  finishTask,
  idleTask,
  isWorking,
  setTaskProgress,
  startTask,
} from "../../../src/frame/taskProgress";

describe("TaskProgress", () => {
  it("runs idle -> running -> done and back", () => {
    let p = startTask(3);
    expect(p).toEqual({ state: "running", progress: { done: 0, total: 3 }, log: [], error: null });
    p = appendTaskLog(setTaskProgress(p, 1, 3), "a");
    p = finishTask(p, "end");
    expect(p).toEqual({ state: "done", progress: { done: 1, total: 3 }, log: ["a", "end"], error: null });
    expect(finishTask(startTask(1)).log).toEqual([]);
    expect(startTask(2)).toEqual({ ...startTask(2), log: [] });
  });

  it("fail keeps log and progress, also without a run", () => {
    const p = failTask(appendTaskLog(setTaskProgress(startTask(4), 2, 4), "x"), { code: "copyFailed" });
    expect(p).toEqual({ state: "done", progress: { done: 2, total: 4 }, log: ["x"], error: { code: "copyFailed" } });
    expect(failTask(idleTask, "e")).toEqual({ ...idleTask, state: "done", error: "e" });
  });

  it("never changes the record it is given", () => {
    const before = startTask(1);
    appendTaskLog(before, "a");
    expect(before.log).toEqual([]);
  });
});

describe("isWorking", () => {
  it.each([
    ["idle", idleTask, false, false],
    ["prechecking", idleTask, true, true],
    ["running", startTask(2), false, true],
    ["done, command still answering", finishTask(startTask(2)), true, true],
    ["done", finishTask(startTask(2)), false, false],
    ["failed", failTask(startTask(2), "e"), false, false],
  ])("%s", (_name, run, busy, working) => {
    expect(isWorking({ run, busy })).toBe(working);
  });
});
