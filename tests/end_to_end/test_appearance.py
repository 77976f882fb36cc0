"""The UI language from the environment and the dark scheme."""

import quillmere_e2e as e2e


class Appearance(e2e.Scenario):
    def tab_texts(self, app):
        app.one("[role=tab]")
        return [t.text for t in app.find("[role=tab]")]

    def test_language_from_the_environment(self):
        english = self.tab_texts(self.start({"LANGUAGE": "en", "LANG": "C.UTF-8"}))
        self.assertEqual(english, ["Create a gallery", "Manage galleries"])
        for language, code in (("fr", "fr"), ("pt_BR", "pt-BR")):
            with self.subTest(language=language):
                # A fresh profile each time: the first start's choice is stored.
                app = self.start({"LANGUAGE": language, "XDG_DATA_HOME": e2e.tempfile_dir(language)})
                texts = self.tab_texts(app)
                self.assertNotEqual(texts, english)
                self.assertTrue(all(texts), texts)
                self.assertEqual(app.local_storage("quillmere:lang"), code)

    def test_dark_scheme(self):
        app = self.start({"GTK_THEME": "Adwaita:dark"})
        self.assertTrue(app.driver.execute_script("return matchMedia('(prefers-color-scheme: dark)').matches"))
        red, green, blue = app.driver.execute_script("""
          const colour = getComputedStyle(document.body).backgroundColor;
          return colour.match(/\\d+/g).slice(0, 3).map(Number);""")
        self.assertLess(red + green + blue, 3 * 128)
        app.shot("dark")


if __name__ == "__main__":
    e2e.unittest.main()
