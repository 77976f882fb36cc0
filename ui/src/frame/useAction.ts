import { useCallback, useMemo, useState } from "react";
import type { TaskProgress } from "./taskProgress";

export type RunState = TaskProgress["state"];

/** One user action that calls the native side: running, then done with or without a failure. */
export interface ActionRun {
  state: RunState;
  error: unknown | null;
  run<T>(call: () => Promise<T>, onAnswer?: (answer: T) => void): void;
  /** Back to idle, keeping the failure shown. */
  idle(): void;
  /** Back to idle with no failure. */
  reset(): void;
  fail(failure: unknown): void;
}

export function useAction(): ActionRun {
  const [state, setState] = useState<RunState>("idle");
  const [error, setError] = useState<unknown | null>(null);

  const run = useCallback(<T,>(call: () => Promise<T>, onAnswer?: (answer: T) => void) => {
    setState("running");
    setError(null);
    call().then(
      (answer) => {
        onAnswer?.(answer);
        setState("done");
      },
      (failure: unknown) => {
        setError(failure);
        setState("done");
      },
    );
  }, []);

  const controls = useMemo(
    () => ({
      idle: () => setState("idle"),
      reset: () => {
        setState("idle");
        setError(null);
      },
      fail: (failure: unknown) => setError(failure),
    }),
    [],
  );

  return { state, error, run, ...controls };
}
