import { describe, expect, it } from "vitest";
import { accept, adoptRead, choose, initialChoice, refuse, type LanguageChoice } from "../../../src/app/languageChoice";

// One step: a change going out (its number counts up), the service's answer to change n, or an account read.
type Step = ["choose", string] | ["accept", number] | ["refuse", number] | ["read", string];

function run(steps: Step[]): LanguageChoice {
  const sent: string[] = [];
  return steps.reduce((choice, [kind, value]) => {
    switch (kind) {
      case "choose":
        sent.push(value);
        return choose(choice, value, sent.length);
      case "accept":
        return accept(choice, sent[value - 1], value);
      case "refuse":
        return refuse(choice, value, `refused ${value}`);
      case "read":
        return adoptRead(choice, value);
    }
  }, initialChoice("en"));
}

describe("the notification language shown", () => {
  it.each<[string, Step[], string, string | null]>([
    ["a change shows at once", [["choose", "fr"]], "fr", null],
    ["a refused change shows the language before it", [["choose", "fr"], ["refuse", 1]], "en", "refused 1"],
    ["two refused in a row: the last accepted, not the first refused", [["choose", "fr"], ["choose", "de"], ["refuse", 1], ["refuse", 2]], "en", "refused 2"],
    ["accepted, then a refusal", [["choose", "fr"], ["accept", 1], ["choose", "de"], ["refuse", 2]], "fr", "refused 2"],
    ["an older refusal after a newer acceptance", [["choose", "fr"], ["choose", "es"], ["accept", 2], ["refuse", 1]], "es", null],
    ["an older refusal while the newer is under way", [["choose", "fr"], ["choose", "es"], ["refuse", 1]], "es", null],
    ["the latest refused, then an older one accepted", [["choose", "fr"], ["choose", "de"], ["refuse", 2], ["accept", 1]], "fr", "refused 2"],
    ["a late older acceptance after the newer one", [["choose", "fr"], ["choose", "es"], ["accept", 2], ["accept", 1], ["choose", "de"], ["refuse", 3]], "es", "refused 3"],
    ["the account read is the accepted language", [["read", "pt"], ["choose", "fr"], ["refuse", 1]], "pt", "refused 1"],
    ["a new change clears the refusal", [["choose", "fr"], ["refuse", 1], ["choose", "es"]], "es", null],
  ])("%s", (_case, steps, shown, error) => {
    const choice = run(steps);
    expect([choice.shown, choice.error]).toEqual([shown, error]);
  });
});

describe("the list set back by an answer", () => {
  it.each<[string, Step[], number]>([
    ["a pick and its acceptance keep the list", [["choose", "fr"], ["accept", 1]], 0],
    ["a refusal that shows the accepted language", [["choose", "fr"], ["refuse", 1]], 1],
    ["a refusal of a pick of the accepted language", [["choose", "fr"], ["choose", "en"], ["refuse", 2]], 0],
    ["the same pick refused twice", [["choose", "fr"], ["refuse", 1], ["choose", "fr"], ["refuse", 2]], 2],
    ["the latest refused, then an older one accepted", [["choose", "fr"], ["choose", "de"], ["refuse", 2], ["accept", 1]], 2],
    ["an account read of another language", [["read", "pt"]], 1],
    ["an account read of the language shown", [["choose", "fr"], ["read", "fr"]], 0],
  ])("%s", (_case, steps, setBacks) => {
    expect(run(steps).setBacks).toBe(setBacks);
  });
});
