import type { ConflictDecisions } from "./types";

export type ConflictChoice = "cancel" | "skip" | "overwrite";

// The open conflict dialog: the names to ask about, the one shown, the answers so far.
export interface ConflictPrompt {
  fileNames: readonly string[];
  index: number;
  overwrite: string[];
  skip: string[];
}

export type ConflictStep =
  | { kind: "ask"; prompt: ConflictPrompt }
  | { kind: "done"; decisions: ConflictDecisions }
  | { kind: "cancelled" };

export function openPrompt(fileNames: readonly string[]): ConflictStep {
  if (fileNames.length === 0) return { kind: "done", decisions: { overwrite: [], skip: [] } };
  return { kind: "ask", prompt: { fileNames, index: 0, overwrite: [], skip: [] } };
}

// One answer: Cancel ends the request; Skip or Overwrite records the shown name and moves on.
export function answerPrompt(prompt: ConflictPrompt, choice: ConflictChoice): ConflictStep {
  if (choice === "cancel") return { kind: "cancelled" };
  const name = prompt.fileNames[prompt.index];
  const overwrite = choice === "overwrite" ? [...prompt.overwrite, name] : prompt.overwrite;
  const skip = choice === "skip" ? [...prompt.skip, name] : prompt.skip;
  const index = prompt.index + 1;
  if (index >= prompt.fileNames.length) return { kind: "done", decisions: { overwrite, skip } };
  return { kind: "ask", prompt: { ...prompt, index, overwrite, skip } };
}

interface Request {
  fileNames: readonly string[];
  settle: (decisions: ConflictDecisions | null) => void;
}

// The one conflict dialog shared by export and annotation download. Requests are asked first in,
// first out; a request made while another is shown waits for it; an empty one needs no
// dialog and settles at once. `null` means Cancel.
export class ConflictQueue {
  private prompt: ConflictPrompt | null = null;
  private readonly waiting: Request[] = [];
  private current: Request | null = null;

  constructor(private readonly onPrompt: (prompt: ConflictPrompt | null) => void) {}

  ask(fileNames: readonly string[]): Promise<ConflictDecisions | null> {
    return new Promise((settle) => {
      if (fileNames.length === 0) {
        settle({ overwrite: [], skip: [] });
        return;
      }
      this.waiting.push({ fileNames, settle });
      if (this.current === null) this.next();
    });
  }

  answer(choice: ConflictChoice): void {
    if (this.current === null || this.prompt === null) return;
    const step = answerPrompt(this.prompt, choice);
    if (step.kind === "ask") {
      this.show(step.prompt);
      return;
    }
    this.current.settle(step.kind === "done" ? step.decisions : null);
    this.next();
  }

  // Every request, shown or waiting, ends as after Cancel.
  cancelAll(): void {
    const pending = [...(this.current ? [this.current] : []), ...this.waiting.splice(0)];
    this.current = null;
    this.show(null);
    for (const request of pending) request.settle(null);
  }

  private next(): void {
    this.current = null;
    while (this.waiting.length > 0) {
      const request = this.waiting.shift()!;
      const step = openPrompt(request.fileNames);
      if (step.kind === "ask") {
        this.current = request;
        this.show(step.prompt);
        return;
      }
      request.settle(step.kind === "done" ? step.decisions : null);
    }
    this.show(null);
  }

  private show(prompt: ConflictPrompt | null): void {
    this.prompt = prompt;
    this.onPrompt(prompt);
  }
}
