// The page's only way to the native side: commands by name over the shell's message handler,
// events delivered by the shell through window.__quillmereDeliver.

import type { CommandName } from "./commandTable";

interface BridgeReply {
  ok: boolean;
  value?: unknown;
  error?: unknown;
}

interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}

type Deliver = (handler: number, event: EventMessage<unknown>) => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { quillmere?: { postMessage(message: string): Promise<unknown> } } };
    __quillmereDeliver?: Deliver;
    __quillmereLanguages?: readonly string[];
  }
}

/** The shell's own commands (events, dialogs, opener, version); the service's are in commands.ts. */
export type PluginCommandName =
  | "plugin:event|listen"
  | "plugin:event|unlisten"
  | "plugin:dialog|open"
  | "plugin:opener|open_url"
  | "plugin:app|version";

/** Every name the page sends over the bridge. */
export type BridgeCommandName = CommandName | PluginCommandName;

const handlers = new Map<number, (event: EventMessage<unknown>) => void>();
let nextHandler = 1;

function installDelivery(): void {
  if (window.__quillmereDeliver) return;
  window.__quillmereDeliver = (handler, event) => handlers.get(handler)?.(event);
}

function messageHandler() {
  const handler = window.webkit?.messageHandlers?.quillmere;
  if (!handler) throw "the native bridge is not available";
  return handler;
}

export async function invokeCommand<T = unknown>(cmd: BridgeCommandName, args: Record<string, unknown> = {}): Promise<T> {
  const text = await messageHandler().postMessage(JSON.stringify({ cmd, args }));
  const reply = (typeof text === "string" ? JSON.parse(text) : text) as BridgeReply;
  if (reply.ok) return reply.value as T;
  throw reply.error;
}

export async function listenEvent<T>(event: string, handler: (event: { payload: T }) => void): Promise<() => void> {
  installDelivery();
  const id = nextHandler++;
  handlers.set(id, (message) => handler({ payload: message.payload as T }));
  let eventId: unknown;
  try {
    eventId = await invokeCommand("plugin:event|listen", { event, target: { kind: "Any" }, handler: id });
  } catch (failure) {
    handlers.delete(id);
    throw failure;
  }
  return () => {
    handlers.delete(id);
    invokeCommand("plugin:event|unlisten", { event, eventId }).catch(() => undefined);
  };
}

export interface PickerOptions {
  directory: boolean;
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
}

export async function openPicker(options: PickerOptions): Promise<string | null> {
  const chosen = await invokeCommand("plugin:dialog|open", { options: { ...options, multiple: false } });
  return typeof chosen === "string" ? chosen : null;
}

export function openLink(url: string): void {
  invokeCommand("plugin:opener|open_url", { url }).catch(() => undefined);
}

export function getAppVersion(): Promise<string> {
  return invokeCommand<string>("plugin:app|version");
}
