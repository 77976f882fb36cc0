// The run state of one long job (publishing, export, annotation download).
export interface TaskProgress {
  state: "idle" | "running" | "done";
  progress: { done: number; total: number };
  log: string[];
  error: unknown | null;
}

export const idleTask: TaskProgress = { state: "idle", progress: { done: 0, total: 0 }, log: [], error: null };

export function startTask(total: number): TaskProgress {
  return { state: "running", progress: { done: 0, total }, log: [], error: null };
}

export function setTaskProgress(p: TaskProgress, done: number, total: number): TaskProgress {
  return { ...p, progress: { done, total } };
}

export function appendTaskLog(p: TaskProgress, line: string): TaskProgress {
  return { ...p, log: [...p.log, line] };
}

export function finishTask(p: TaskProgress, line?: string): TaskProgress {
  return { ...p, state: "done", log: line === undefined ? p.log : [...p.log, line] };
}

export function failTask(p: TaskProgress, failure: unknown): TaskProgress {
  return { ...p, state: "done", error: failure };
}

export function isRunning(run: TaskProgress): boolean {
  return run.state === "running";
}

/** A job is at work from its precheck (`busy`) until its run is no longer running. */
export function isWorking(job: { run: TaskProgress; busy: boolean }): boolean {
  return job.busy || isRunning(job.run);
}
