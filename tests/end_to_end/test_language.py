"""The notification language list of Settings in the real window, driven by keys from the X server: after the
service refuses a change, the list shows the accepted language again and the same pick sends it once more."""

import json
import subprocess

import quillmere_e2e as e2e

LIST = "#settings-language"


class NotificationLanguage(e2e.Scenario):
    def list_value(self, app):
        return app.driver.execute_script("return document.querySelector(arguments[0]).value", LIST)

    def language_puts(self):
        return sum(1 for r in self.service.requests() if (r["method"], r["target"]) == ("PUT", "/me/language"))

    def account_language(self):
        """The account's language as the service answers it, read by the real command."""
        args = {"serverUrl": f"http://127.0.0.1:{e2e.SERVICE_PORT}", "apiKey": e2e.API_KEY}
        out = subprocess.run([str(e2e.BUILD_DIR / "quillmere-invoke"), "get_account_settings", json.dumps(args)],
                             capture_output=True, text=True, check=True).stdout.strip().splitlines()
        kind, _, value = out[-1].partition(" ")
        self.assertEqual(kind, "resolve", out)
        return json.loads(value)["language"]

    def tab_to_list(self, app):
        for _ in range(12):
            if app.focused() == LIST:
                return
            before = app.focused()
            app.x_key("Tab")
            app.wait_for(lambda: app.focused() != before, f"Tab to move on from {before}")
        self.assertEqual(app.focused(), LIST)

    def test_the_pick_refused_before_goes_out_again(self):
        e2e.store_api_key(e2e.API_KEY)
        self.service.script("PUT", "/me/language", [{"status": 503, "body": "{}"}])
        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("settings.open"), ".menu-list")
        app.wait_for(lambda: app.one(LIST).is_enabled() and self.list_value(app) == "en", "the language list")
        self.tab_to_list(app)

        app.x_key("Down")
        app.wait_for(lambda: self.language_puts() == 1, "the first change sent")
        refused = e2e.t("errors.languageUpdateFailed", detail="503").split("(")[0].strip()
        app.wait_text(".settings-modal .error", refused)
        app.wait_for(lambda: self.list_value(app) == "en", "the accepted language shown again")
        self.assertEqual(app.focused(), LIST)
        app.shot("language-refused", focus=LIST)

        app.x_key("Down")
        app.wait_for(lambda: self.language_puts() == 2, "the same pick sent again")
        app.wait_gone(".settings-modal .error", refused)
        app.wait_for(lambda: self.account_language() == "fr", "the account's language accepted")
        self.assertEqual(self.list_value(app), "fr")
        app.shot("language-accepted", focus=LIST)


if __name__ == "__main__":
    e2e.unittest.main()
