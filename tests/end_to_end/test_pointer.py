"""The mouse from the X server in the real window: a press inside a dialog's box released over the overlay
(a text selection dragged out) leaves the dialog open; a click on the overlay closes it."""

import quillmere_e2e as e2e


class Pointer(e2e.Scenario):
    def test_only_a_click_on_the_overlay_closes_a_dialog(self):
        e2e.store_api_key(e2e.API_KEY)
        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("settings.open"), ".menu-list")
        key_field = app.one("#settings-api-key")
        app.wait_for(lambda: key_field.get_property("value"), "the stored key")
        inside = app.centre_of(key_field)
        outside = (8, 8)  # the overlay's top-left corner, away from the box
        self.assertEqual(app.driver.execute_script(
            "return document.elementFromPoint(arguments[0], arguments[1]).className", *outside), "modal-overlay")

        # Out of the box, and in from the overlay: both keep the dialog.
        app.x_drag(inside, outside)
        app.x_drag(outside, inside)
        self.assertTrue(app.find(".settings-modal"), "a drag across the box's edge closed the dialog")

        app.x_drag(outside, outside)
        app.wait_gone(".settings-modal")


if __name__ == "__main__":
    e2e.unittest.main()
