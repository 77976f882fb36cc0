"""Keys from the X server in the real window: Tab and Shift+Tab keep to the topmost dialog's controls,
Escape closes only that one, a button busy with its own work keeps the focus, the focus ring shows wherever
a key moved the focus, and the menu closes when the focus leaves it."""

from PIL import Image

import quillmere_e2e as e2e

RING = "rgb(47, 111, 237)"
# How long the service holds a request that keeps a button busy: the keys sent meanwhile must land before it
# answers, each one a few round trips to the X server and the page, which take seconds on a busy machine.
BUSY_MS = 8000


class Keyboard(e2e.Scenario):
    def expect_focus(self, app, expected, what=""):
        """Waits for the focus to reach `expected` (the element that focused() names), which the page may move
        a render after the event that caused it; fails naming where the focus is."""
        try:
            app.wait_for(lambda: app.focused() == expected)
        except AssertionError:
            self.assertEqual(app.focused(), expected, what)

    def press_and_expect(self, app, key, expected, what=""):
        """Sends the key and waits for the focus to reach `expected`."""
        app.x_key(key)
        self.expect_focus(app, expected, f"{what} {key}")

    def press_and_ring(self, app, key, expected):
        """Sends the key, waits for the focus to reach `expected` and checks that it shows the focus ring."""
        self.press_and_expect(app, key, expected)
        self.assertEqual(app.focus_ring(), RING, f"{key} to {expected}")

    def open_from_menu(self, app, item):
        app.click(e2e.t("menu.open"))
        app.click(e2e.t(item), ".menu-list")

    def test_tab_and_shift_tab_wrap_inside_a_dialog(self):
        app = self.start()
        self.open_from_menu(app, "about.open")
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
        self.expect_focus(app, e2e.t("menu.open"))

    def test_the_focus_ring_shows_wherever_a_key_moved_the_focus(self):
        e2e.store_api_key(e2e.API_KEY)
        app = self.start()
        trigger = app.button(e2e.t("menu.open"))
        # Dialogs opened with the mouse: the wrap at both ends shows the ring.
        for item, box, last in (("about.open", ".about-modal", "about.licenses"),
                                ("settings.open", ".settings-modal", "settings.removeLogo")):
            app.x_click(trigger)
            app.x_click(app.button(e2e.t(item), ".menu-list"))
            app.one(box)
            if box == ".settings-modal":
                app.wait_for(lambda: app.enabled(app.button(e2e.t(last), box)), "Remove logo enabled")
            app.wait_for(lambda: app.focused() == e2e.t("settings.close"), "the focus on the close button")
            self.press_and_ring(app, "shift+Tab", e2e.t(last))
            app.shot(f"ring-wrapped-{item.split('.')[0]}", focus=box)
            self.press_and_ring(app, "Tab", e2e.t("settings.close"))
            app.x_key("Escape")
            app.wait_gone(box)
            self.expect_focus(app, e2e.t("menu.open"), f"back from {box}")
            self.assertEqual(app.focus_ring(), RING, f"back on the menu trigger from {box}")

        # The menu from the keyboard: the item the arrow keys select shows the ring.
        app.x_key("Return")
        app.wait_for(lambda: app.focused() == e2e.t("settings.open"), "the first menu item")
        self.assertEqual(app.focus_ring(), RING)
        self.press_and_ring(app, "Down", e2e.t("about.open"))
        app.shot("ring-menu-item", focus=".menu-list")

        # The mouse hides it again.
        app.x_click(app.one("h1"))
        app.driver.execute_script("arguments[0].focus()", trigger)
        self.assertEqual(app.focus_ring(), "none")

    def test_the_menu_closes_when_shift_tab_leaves_it(self):
        app = self.start()
        trigger = app.button(e2e.t("menu.open"))
        app.driver.execute_script("arguments[0].focus()", trigger)
        app.x_key("Return")
        app.wait_for(lambda: app.focused() == e2e.t("settings.open"), "the first menu item")
        self.press_and_expect(app, "shift+Tab", e2e.t("menu.open"))
        self.assertTrue(app.find(".menu-list"), "the menu closed while the focus was on its button")
        app.x_key("shift+Tab")
        app.wait_gone(".menu-list")

    def test_a_settings_button_busy_with_its_work_keeps_the_focus(self):
        e2e.store_api_key(e2e.API_KEY)
        for method, path in (("PUT", "/me"), ("PUT", "/me/logo"), ("DELETE", "/me/logo")):
            self.service.script(method, path, [{"passThrough": True, "delayMs": BUSY_MS}], always=True)
        logo = e2e.pathlib.Path(e2e.tempfile_dir("logo")) / "logo.png"
        Image.new("RGB", (64, 64), (40, 90, 200)).save(logo)
        app = self.start()
        self.open_from_menu(app, "settings.open")
        language = app.one("#settings-language")
        app.wait_for(language.is_enabled, "the language list")
        chosen = language.get_property("value")
        app.queue_pick(logo)
        app.click(e2e.t("settings.pickLogo"), ".settings-modal")
        app.wait_text(".settings-modal .path", str(logo))

        for label, busy, outcome in (
                ("settings.saveNotificationEmail", "settings.savingNotificationEmail", "settings.notificationEmailSaved"),
                ("settings.uploadLogo", "settings.uploadingLogo", "settings.logoUploaded"),
                ("settings.removeLogo", "settings.removingLogo", "settings.logoRemoved")):
            button = app.button(e2e.t(label), ".settings-modal")
            app.wait_for(lambda: app.enabled(button), f"{label} enabled")
            app.driver.execute_script("arguments[0].focus()", button)
            self.press_and_ring(app, "Return", e2e.t(busy))
            # Keys meant for the busy button change nothing beside it, nor start it again.
            for key in ("space", "Return", "Down"):
                app.x_key(key)
            self.assertEqual(app.focused(), e2e.t(busy), label)
            app.wait_text(".settings-modal .hint", e2e.t(outcome))
            self.expect_focus(app, e2e.t(label), label)
            self.assertEqual(language.get_property("value"), chosen, label)
        requests = [(r["method"], r["target"].split("?")[0]) for r in self.service.requests()]
        self.assertEqual(requests.count(("PUT", "/me")), 1)
        self.assertEqual(requests.count(("PUT", "/me/logo")), 1)
        self.assertEqual(requests.count(("DELETE", "/me/logo")), 1)
        # Tab goes on after the button that kept the focus.
        self.press_and_ring(app, "shift+Tab", e2e.t("settings.uploadLogo"))

    def test_publish_and_export_keep_the_focus_and_only_the_top_dialog_takes_escape(self):
        e2e.store_api_key(e2e.API_KEY)
        source = e2e.pathlib.Path(e2e.tempfile_dir("photos"))
        Image.new("RGB", (320, 240), (200, 120, 40)).save(source / "alpha.jpg")
        self.service.script("POST", "/galleries", [{"passThrough": True, "delayMs": BUSY_MS}])
        app = self.start()
        drawing = app.field(e2e.t("publish.allowDrawingAnnotations"))
        self.assertFalse(drawing.is_selected())

        # Publish from the keyboard: the next Space reaches no gallery option.
        app.queue_pick(source)
        app.click(e2e.t("folders.pickSource"))
        app.wait_text(".card", e2e.t("folders.imagesDetected_one", count=1))
        app.set_value(app.field(e2e.t("publish.galleryName")), "Keys")
        publish_button = app.button(e2e.t("publish.run"))
        app.wait_for(lambda: app.enabled(publish_button), "Publish enabled")
        app.driver.execute_script("arguments[0].focus()", publish_button)
        self.press_and_ring(app, "Return", e2e.t("publish.running"))
        app.x_key("space")
        app.wait_for(lambda: app.find(".gallery-result"), "the gallery link")
        self.assertFalse(drawing.is_selected(), "Space ticked Drawing")
        self.expect_focus(app, e2e.t("publish.run"))
        self.assertEqual(len(self.service.galleries()), 1)

        # Export from the keyboard: the next Space leaves "Include client annotations" ticked.
        [gallery] = self.service.galleries()
        self.service.add_client_photos(gallery["id"], [
            {"id": "p1", "fileName": "alpha.jpg", "selected": True, "text": "Warmer", "drawing": "drawing-bytes"}])
        self.service.script("GET", "/galleries/*/photos/*/annotation/*", [{"passThrough": True, "delayMs": BUSY_MS}])
        app.click(e2e.t("tabs.manage"))
        app.click(e2e.t("galleries.refresh"))
        app.wait_text(".gallery-row", "1/").click()
        output = e2e.pathlib.Path(e2e.tempfile_dir("export"))
        app.queue_pick(output)
        app.click(e2e.t("selections.pickOutput"))
        app.wait_text(".card", str(output))
        include = app.field(e2e.t("selections.includeAnnotations"))
        self.assertTrue(include.is_selected())
        export_button = app.button(e2e.t("selections.run"))
        app.driver.execute_script("arguments[0].focus()", export_button)
        self.press_and_ring(app, "Return", e2e.t("selections.running"))
        app.x_key("space")
        app.wait_for(lambda: (output / "alpha.annotation-drawing.png").exists(), "the exported drawing")
        app.wait_for(lambda: app.enabled(app.button(e2e.t("selections.run"))), "the export to end")
        self.assertTrue(include.is_selected(), "Space unticked the annotations")
        self.expect_focus(app, e2e.t("selections.run"))

        # A precheck that answers once Settings is open (a script presses the covered Export button): the
        # conflict dialog opens above Settings and takes Escape and Tab; Settings stays open under it.
        self.open_from_menu(app, "settings.open")
        app.one(".settings-modal")
        app.driver.execute_script("arguments[0].click()", app.button(e2e.t("selections.run")))
        conflict = app.wait_text(".modal", e2e.t("selections.conflictTitle"))
        app.wait_for(lambda: app.focused() == e2e.t("selections.conflictCancel"), "the focus in the conflict dialog")
        app.shot("conflict-over-settings")
        for key in ("Escape", "Tab", "Escape", "shift+Tab", "shift+Tab", "Escape"):
            app.x_key(key)
            self.assertTrue(app.find(".settings-modal"), f"{key} closed Settings under the conflict dialog")
            self.assertTrue(app.driver.execute_script("return arguments[0].contains(document.activeElement)",
                                                      conflict), f"{key} took the focus out of the conflict dialog")
        app.click(e2e.t("selections.conflictCancel"), ".modal")
        app.wait_gone(".modal", e2e.t("selections.conflictTitle"))
        app.x_key("Escape")
        app.wait_gone(".settings-modal")


if __name__ == "__main__":
    e2e.unittest.main()
