"""Keys from the X server in the real window: Tab and Shift+Tab keep to the open dialog's controls, Escape
closes it, and Tab goes on from a button that disabled itself."""

import quillmere_e2e as e2e


class Keyboard(e2e.Scenario):
    def press_and_expect(self, app, key, expected, what=""):
        """Sends the key and waits for the focus to reach `expected` (the element that focused() names)."""
        app.x_key(key)
        try:
            app.wait_for(lambda: app.focused() == expected, seconds=10)
        except AssertionError:
            self.assertEqual(app.focused(), expected, f"{what} {key}")

    def test_tab_and_shift_tab_wrap_inside_a_dialog(self):
        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("about.open"), ".menu-list")
        dialog = app.one(".about-modal")
        stops = app.driver.execute_script("""
          return [...arguments[0].querySelectorAll('button, a[href]')]
            .map((e) => e.getAttribute('aria-label') || e.textContent.trim());""", dialog)
        self.assertGreater(len(stops), 1)
        app.wait_for(lambda: app.focused() == stops[0], "the focus in the dialog")
        presses = [("Tab", stops[(i + 1) % len(stops)]) for i in range(len(stops))]
        presses += [("shift+Tab", stops[(-1 - i) % len(stops)]) for i in range(len(stops) + 1)]
        for step, (key, expected) in enumerate(presses):
            self.press_and_expect(app, key, expected, f"press {step + 1}")

        # Escape closes it; the menu item that opened it is gone, so the focus goes back beside it.
        app.x_key("Escape")
        app.wait_gone(".about-modal")
        self.assertEqual(app.focused(), e2e.t("menu.open"))

    def test_tab_goes_on_after_a_button_that_disabled_itself(self):
        e2e.store_api_key(e2e.API_KEY)
        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("settings.open"), ".menu-list")
        save = app.button(e2e.t("settings.saveNotificationEmail"), ".settings-modal")
        app.wait_for(save.is_enabled, "the Save button enabled")
        app.driver.execute_script("arguments[0].focus()", save)
        app.x_key("Return")
        app.wait_text(".settings-modal .hint", e2e.t("settings.notificationEmailSaved"))
        # The focus stayed beside the button while it was disabled, so Tab comes back to it.
        self.assertEqual(app.focused(), "#settings-notification-email")
        self.press_and_expect(app, "Tab", e2e.t("settings.saveNotificationEmail"))


if __name__ == "__main__":
    e2e.unittest.main()
