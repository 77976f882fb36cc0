"""The notification language list of Settings in the real window, driven by keys and clicks from the X server: after
the service refuses a change, the list shows the accepted language again and the same pick sends it once more. A pop-up
open on the list when the refusal arrives closes, and the same pick made in the pop-up opened again goes out."""

import json
import subprocess

import quillmere_e2e as e2e

LIST = "#settings-language"
LANGUAGES = ["en", "fr", "de"]  # the fake service's list, in its order
REFUSAL_DELAY_MS = 4000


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

    def open_settings(self, refusal):
        """Settings open with the focus on the language list, whose first change the service refuses."""
        e2e.store_api_key(e2e.API_KEY)
        self.service.script("PUT", "/me/language", [refusal])
        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("settings.open"), ".menu-list")
        app.wait_for(lambda: app.one(LIST).is_enabled() and self.list_value(app) == "en", "the language list")
        self.tab_to_list(app)
        return app

    def pop_up(self, app):
        """The screen box (x, y, width, height) of the list's open pop-up, a window of its own as wide as the list."""
        width = round(app.one(LIST).rect["width"])
        windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", app.app_pid(), ""],
                                 capture_output=True, text=True, check=False).stdout.split()
        for window in windows:
            shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                                   text=True, check=False).stdout
            box = dict(line.split("=", 1) for line in shell.split())
            if "WIDTH" in box and abs(int(box["WIDTH"]) - width) <= 4 and int(box["HEIGHT"]) > 1:
                return tuple(int(box[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        return None

    def pick_in_pop_up(self, app, pick):
        """Keys or a click in the open pop-up, which has the keyboard and pointer grabbed: sent through the X server as
        they are, since the page takes none of them (x_key waits for it to). `pick` is a list of keys or a language."""
        if isinstance(pick, list):
            subprocess.run(["xdotool", "key", *pick], check=True)
            return
        x, y, width, height = self.pop_up(app)
        row = height / len(LANGUAGES)
        subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(round(y + (LANGUAGES.index(pick) + 0.5) * row)),
                        "click", "1"], check=True)

    def test_the_pick_refused_before_goes_out_again(self):
        app = self.open_settings({"status": 503, "body": "{}"})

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

    def open_pop_up(self, app, opening):
        if opening == "click":
            app.x_click(app.one(LIST))
        else:
            # A pop-up opened under the pointer highlights the row there: the pointer rests in a corner instead.
            subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
            app.x_key(opening)
        # The page loses the focus once the pop-up has taken the keyboard and pointer.
        app.wait_for(lambda: self.pop_up(app) and not app.driver.execute_script("return document.hasFocus()"),
                     "the pop-up open")

    def pick_after_the_refusal(self, opening):
        """Opens the pop-up (with a key or a click) while the first change is under way: the refusal closes it and
        shows the accepted language and the error; the refused language picked again in the pop-up goes out."""
        app = self.open_settings({"status": 503, "body": "{}", "delayMs": REFUSAL_DELAY_MS})
        refused = e2e.t("errors.languageUpdateFailed", detail="503").split("(")[0].strip()

        app.x_key("Down")
        self.open_pop_up(app, opening)
        self.assertEqual(app.find(".settings-modal .error"), [], "the refusal came before the pop-up opened")
        app.wait_text(".settings-modal .error", refused)
        app.wait_for(lambda: self.pop_up(app) is None, "the pop-up closed by the refusal")
        self.assertEqual(self.list_value(app), "en")
        self.assertEqual(app.focused(), LIST)

        self.open_pop_up(app, opening)
        self.pick_in_pop_up(app, ["Down", "Return"] if opening == "Return" else "fr")
        app.wait_for(lambda: self.language_puts() == 2, "the refused language sent again")
        app.wait_gone(".settings-modal .error", refused)
        app.wait_for(lambda: self.account_language() == "fr", "the account's language accepted")
        self.assertEqual(self.list_value(app), "fr")
        self.assertIsNone(self.pop_up(app))

    def test_keys_in_the_pop_up_opened_before_the_refusal(self):
        self.pick_after_the_refusal("Return")

    def test_a_click_in_the_pop_up_opened_before_the_refusal(self):
        self.pick_after_the_refusal("click")


if __name__ == "__main__":
    e2e.unittest.main()
