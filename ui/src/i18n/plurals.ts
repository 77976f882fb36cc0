import type { i18n, ThirdPartyModule } from "i18next";

// Every plural text is stored in two forms, "_one" and "_other". The language's cardinal rule
// picks "one" for some counts; every other category it knows ("zero", "two", "few", "many")
// takes the "_other" form, so that a count such as 1,000,000 in French is not looked up under
// "_many" and answered from the English table.

export type TextForm = "one" | "other";

export function textForm(category: Intl.LDMLPluralRule): TextForm {
  return category === "one" ? "one" : "other";
}

interface CardinalRule {
  select(count: number): Intl.LDMLPluralRule;
  resolvedOptions(): Intl.ResolvedPluralRulesOptions;
}

/** The language's rule reduced to the two stored forms. */
export function twoFormRule(rule: CardinalRule): CardinalRule {
  return {
    select: (count) => textForm(rule.select(count)),
    resolvedOptions: () => {
      const options = rule.resolvedOptions();
      const forms: Intl.LDMLPluralRule[] = options.pluralCategories.includes("one") ? ["one", "other"] : ["other"];
      return { ...options, pluralCategories: forms };
    },
  };
}

interface RuleSource {
  getRule(code: string, options?: { ordinal?: boolean }): CardinalRule | undefined;
}

/** Plugs the two-form rule into an i18next instance's plural resolver (cardinal counts only). */
export const twoFormPlurals: ThirdPartyModule = {
  type: "3rdParty",
  init(instance: i18n) {
    const resolver = instance.services.pluralResolver as RuleSource;
    const languageRule = resolver.getRule.bind(resolver);
    resolver.getRule = (code, options = {}) => {
      const rule = languageRule(code, options);
      return rule && !options.ordinal ? twoFormRule(rule) : rule;
    };
  },
};
