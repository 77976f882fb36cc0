import { describe, expect, it } from "vitest";
import { keyFieldMessage, keyNotice, keyStoreFailure, type KeyStoreFailure } from "../../../src/frame/keyStore";

const LOCKED: KeyStoreFailure = { kind: "locked", detail: "credential store error: the keyring is locked" };
const NO_SERVICE: KeyStoreFailure = { kind: "unavailable", detail: "credential store error: no Secret Service" };
const BROKEN: KeyStoreFailure = { kind: "failed", detail: "credential store error: denied" };

describe("key store failures", () => {
  it.each([
    [{ keyStore: "locked", detail: "d" }, { kind: "locked", detail: "d" }],
    [{ keyStore: "unavailable", detail: "d" }, { kind: "unavailable", detail: "d" }],
    [{ keyStore: "failed", detail: "d" }, { kind: "failed", detail: "d" }],
    [{ keyStore: "locked" }, { kind: "locked", detail: "" }],
    // Anything else, a shell refusal or an unknown kind, is a failure with its own text.
    ["refused by the shell", { kind: "failed", detail: "refused by the shell" }],
    [{ keyStore: "melted", detail: "d" }, { kind: "failed", detail: '{"keyStore":"melted","detail":"d"}' }],
    [null, { kind: "failed", detail: "null" }],
  ])("%j reads as %j", (rejection, failure) => {
    expect(keyStoreFailure(rejection)).toEqual(failure);
  });
});

describe("the key notice", () => {
  const state = { known: true, keySet: false, keyRejected: false, readFailure: null };
  it.each([
    ["not read yet", { known: false }, null],
    ["read, no key", {}, { key: "settings.apiKeyMissingNotice" }],
    ["a key, accepted", { keySet: true }, null],
    ["a key, rejected", { keySet: true, keyRejected: true }, { key: "settings.apiKeyInvalidNotice" }],
    ["locked keyring", { known: false, readFailure: LOCKED }, { key: "keyStore.lockedNotice", detail: LOCKED.detail }],
    ["no Secret Service", { known: false, readFailure: NO_SERVICE }, { key: "keyStore.unavailableNotice", detail: NO_SERVICE.detail }],
    ["other read failure", { known: false, readFailure: BROKEN }, { key: "keyStore.unreadableNotice", detail: BROKEN.detail }],
    ["read failed, then a key typed and cleared", { readFailure: LOCKED }, { key: "keyStore.lockedNotice", detail: LOCKED.detail }],
    ["read failed, a key typed", { keySet: true, readFailure: LOCKED }, null],
  ])("%s", (_case, change, notice) => {
    expect(keyNotice({ ...state, ...change })).toEqual(notice);
  });
});

describe("the line under the key field", () => {
  it.each([
    ["nothing failed", null, null, null],
    ["read locked", LOCKED, null, { key: "keyStore.lockedNotice", detail: LOCKED.detail, tone: "error" }],
    ["read failed", BROKEN, null, { key: "keyStore.unreadableNotice", detail: BROKEN.detail, tone: "error" }],
    ["save locked, over a read failure", BROKEN, LOCKED, { key: "keyStore.lockedSave", detail: LOCKED.detail, tone: "error" }],
    ["save failed", null, BROKEN, { key: "keyStore.saveFailed", detail: BROKEN.detail, tone: "error" }],
    ["no store on reading", NO_SERVICE, null, { key: "keyStore.sessionOnly", detail: NO_SERVICE.detail, tone: "hint" }],
    ["no store on saving", null, NO_SERVICE, { key: "keyStore.sessionOnly", detail: NO_SERVICE.detail, tone: "hint" }],
    ["no store, whatever else failed", NO_SERVICE, BROKEN, { key: "keyStore.sessionOnly", detail: NO_SERVICE.detail, tone: "hint" }],
  ])("%s", (_case, read, save, message) => {
    expect(keyFieldMessage(read, save)).toEqual(message);
  });
});
