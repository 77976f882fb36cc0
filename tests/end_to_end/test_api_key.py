"""First start without a key; the key entered in Settings lands in the Secret Service and
survives a restart."""

import quillmere_e2e as e2e

MISSING = e2e.t("settings.apiKeyMissingNotice")


class ApiKey(e2e.Scenario):
    def test_key_entered_in_settings_is_stored_and_kept(self):
        app = self.start()
        app.wait_text(".notice", MISSING)
        self.assertIsNone(e2e.stored_api_key())
        app.shot("first-start")

        app.click(e2e.t("settings.open"), ".notice")
        field = app.one(".settings-modal .input-with-toggle input")
        self.assertEqual(field.get_attribute("type"), "password")
        field.send_keys(e2e.API_KEY)
        # The account of the key shows once its read answers.
        app.wait_for(lambda: app.one(".settings-modal input[type=email]").get_attribute("value")
                     == "notify@example.com", "the account's notification e-mail")
        app.shot("settings")
        app.click(e2e.t("settings.close"), ".settings-modal")
        app.wait_gone(".modal-overlay")
        app.wait_gone(".notice", MISSING)
        app.wait_for(lambda: e2e.stored_api_key() == e2e.API_KEY, "the key in the Secret Service")
        self.assertIsNone(app.local_storage("quillmere:api-key"))

        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("settings.open"), ".menu-list")
        field = app.one(".settings-modal .input-with-toggle input")
        app.wait_for(lambda: field.get_attribute("value") == e2e.API_KEY, "the stored key in the field")
        self.assertFalse(any(MISSING in t for t in app.visible_texts(".notice")))


if __name__ == "__main__":
    e2e.unittest.main()
