// The stub shell installed into the page before its scripts run. It answers commands from a
// table given by the test and records every call. Runs inside the browser: self-contained (the
// page's command names are imported as types only, so a renamed command fails to compile here).
import type { BridgeCommandName } from "../../src/bridge/native";

export type { BridgeCommandName };

export type StubAnswer =
  | { value: unknown }
  | { failure: unknown }
  | { hold: true };

/** Per command: one answer for every call, or a list used in order (the last one repeats). */
export type StubAnswers = Partial<Record<BridgeCommandName, StubAnswer | StubAnswer[]>>;

export interface StubConfig {
  answers: StubAnswers;
  /** The shell's list of preferred languages (window.__quillmereLanguages), when given. */
  languages?: string[];
}

export interface RecordedCall {
  cmd: BridgeCommandName;
  args: Record<string, unknown>;
}

export function installStub(config: StubConfig): void {
  type Held = { cmd: BridgeCommandName; resolve(text: string): void };
  const calls: RecordedCall[] = [];
  const held: Held[] = [];
  const listeners: { event: string; handler: number; id: number }[] = [];
  const served: Partial<Record<BridgeCommandName, number>> = {};
  let nextEventId = 1;
  const reply = (answer: StubAnswer) =>
    JSON.stringify("failure" in answer ? { ok: false, error: answer.failure } : { ok: true, value: (answer as { value: unknown }).value ?? null });
  const builtIn = (cmd: BridgeCommandName, args: Record<string, unknown>): StubAnswer | undefined => {
    switch (cmd) {
      case "plugin:event|listen": {
        const id = nextEventId++;
        listeners.push({ event: String(args.event), handler: Number(args.handler), id });
        return { value: id };
      }
      case "plugin:event|unlisten": {
        const at = listeners.findIndex((l) => l.event === args.event && l.id === args.eventId);
        if (at >= 0) listeners.splice(at, 1);
        return { value: null };
      }
      case "plugin:app|version":
        return { value: "1.3.0" };
      default:
        return undefined;
    }
  };
  const postMessage = (text: string): Promise<string> => {
    const { cmd, args } = JSON.parse(text) as RecordedCall;
    calls.push({ cmd, args });
    const configured = config.answers[cmd];
    let answer: StubAnswer | undefined;
    if (Array.isArray(configured)) {
      const n = served[cmd] ?? 0;
      served[cmd] = n + 1;
      answer = configured[Math.min(n, configured.length - 1)];
    } else {
      answer = configured;
    }
    answer = answer ?? builtIn(cmd, args) ?? { value: null };
    if ("hold" in answer) return new Promise((resolve) => held.push({ cmd, resolve }));
    return Promise.resolve(reply(answer));
  };
  const stub = {
    calls,
    emit(event: string, payload: unknown) {
      for (const l of listeners.filter((entry) => entry.event === event)) {
        window.__quillmereDeliver?.(l.handler, { event, id: l.id, payload });
      }
    },
    settle(cmd: BridgeCommandName, answer: StubAnswer): boolean {
      const at = held.findIndex((h) => h.cmd === cmd);
      if (at < 0) return false;
      const [call] = held.splice(at, 1);
      call.resolve(reply(answer));
      return true;
    },
    heldCount: (cmd: BridgeCommandName) => held.filter((h) => h.cmd === cmd).length,
  };
  Object.assign(window, { webkit: { messageHandlers: { quillmere: { postMessage } } }, __stub: stub });
  if (config.languages) {
    Object.defineProperty(window, "__quillmereLanguages", { value: Object.freeze([...config.languages]) });
  }
}
