import { useCallback, useRef, useState } from "react";
import { failTask, idleTask, startTask, type TaskProgress } from "../frame/taskProgress";
import type { ConflictDecisions } from "./types";

export interface FileJobPlan {
  precheck(): Promise<string[]>;
  ask(fileNames: string[]): Promise<ConflictDecisions | null>;
  total: number;
  onLaunch(): void;
  execute(decisions: ConflictDecisions): Promise<unknown>;
}

export interface FileJob {
  run: TaskProgress;
  // On from the precheck until the job's command has ended; a view reset leaves it on, so one
  // job of a kind runs at a time.
  busy: boolean;
  launch(plan: FileJobPlan): Promise<void>;
  fail(failure: unknown): void;
  update(change: (run: TaskProgress) => TaskProgress): void;
  reset(): void;
}

// One export or annotation download: precheck, conflict questions, then the native job.
export function useFileJob(): FileJob {
  const [run, setRun] = useState<TaskProgress>(idleTask);
  const [busy, setBusy] = useState(false);
  const busyRef = useRef(false);

  const fail = useCallback((failure: unknown) => setRun((r) => failTask(r, failure)), []);

  const launch = useCallback(
    async (plan: FileJobPlan) => {
      if (busyRef.current) return;
      busyRef.current = true;
      setBusy(true);
      try {
        const names = await plan.precheck();
        const decisions = await plan.ask(names);
        if (decisions === null) return;
        plan.onLaunch();
        setRun(startTask(plan.total));
        await plan.execute(decisions);
      } catch (failure) {
        fail(failure);
      } finally {
        busyRef.current = false;
        setBusy(false);
      }
    },
    [fail],
  );

  const reset = useCallback(() => setRun(idleTask), []);

  return { run, busy, launch, fail, update: setRun, reset };
}
