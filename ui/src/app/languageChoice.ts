// The notification language shown in Settings while changes go out to the service: a change shows
// at once; a refusal of the latest change shows the last language the service accepted.

export interface LanguageChoice {
  /** The code the list shows. */
  shown: string;
  /** The refusal of the latest change, while no newer change was made. */
  error: unknown | null;
  /** The last code the service accepted or answered with the account, and the change it came from. */
  accepted: string;
  acceptedChange: number;
  /** The number of the latest change sent. */
  latest: number;
  /** How many times an answer changed the code shown: the list is set back in place each time. */
  setBacks: number;
}

export function initialChoice(code: string): LanguageChoice {
  return { shown: code, error: null, accepted: code, acceptedChange: 0, latest: 0, setBacks: 0 };
}

/** The state after an answer: a code shown that the user did not pick counts a set-back. */
function answered(choice: LanguageChoice, next: LanguageChoice): LanguageChoice {
  return next.shown === choice.shown ? next : { ...next, setBacks: choice.setBacks + 1 };
}

/** Change number `change` (counting up from 1) to `code` goes out. */
export function choose(choice: LanguageChoice, code: string, change: number): LanguageChoice {
  return { ...choice, shown: code, error: null, latest: change };
}

/**
 * The service accepted change `change`. Changes are applied in the order sent, so an older
 * acceptance arriving late does not override a newer one; it shows when the latest was refused.
 */
export function accept(choice: LanguageChoice, code: string, change: number): LanguageChoice {
  if (change < choice.acceptedChange) return choice;
  const next = { ...choice, accepted: code, acceptedChange: change };
  return choice.error !== null ? answered(choice, { ...next, shown: code }) : next;
}

/** The service refused change `change`; only the latest change's refusal shows. */
export function refuse(choice: LanguageChoice, change: number, failure: unknown): LanguageChoice {
  if (change !== choice.latest) return choice;
  return answered(choice, { ...choice, shown: choice.accepted, error: failure });
}

/** The account's language as read from the service, which includes every change sent so far. */
export function adoptRead(choice: LanguageChoice, code: string): LanguageChoice {
  return answered(choice, { ...choice, shown: code, error: null, accepted: code, acceptedChange: choice.latest });
}
