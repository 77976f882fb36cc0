"""The Licenses dialog in the real window at its default size: each version on one line, and every
licence link of the table opens that row's own licence text."""

import quillmere_e2e as e2e


class Licences(e2e.Scenario):
    def open_licences(self, env=None):
        app = self.start(env)
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("about.open"), ".menu-list")
        app.click(e2e.t("about.licenses"), ".about-modal")
        app.one(".licenses-body .license-table tbody tr")
        return app

    def test_versions_keep_to_one_line(self):
        for scheme, theme in (("light", "Adwaita"), ("dark", "Adwaita:dark")):
            with self.subTest(scheme=scheme):
                app = self.open_licences({"GTK_THEME": theme})
                # A text's line boxes, counted by their distinct tops.
                lines = app.driver.execute_script("""
                  return [...document.querySelectorAll('.license-table tr > :nth-child(2)')]
                    .filter((cell) => cell.textContent !== '')
                    .map((cell) => {
                      const range = document.createRange();
                      range.selectNodeContents(cell);
                      const tops = new Set([...range.getClientRects()].map((box) => Math.round(box.top)));
                      return [cell.textContent, tops.size];
                    });""")
                self.assertGreater(len(lines), 10)
                self.assertEqual([text for text, count in lines if count != 1], [])
                app.shot(f"licences-{scheme}", ".license-table tbody tr:nth-child(8)")

    def test_each_link_opens_its_rows_own_licence(self):
        app = self.open_licences()
        # What each row's link names as its target: the package's licence expression (h2) or the
        # embedded file's description and licence (h3).
        faults = app.driver.execute_script("""
          const body = document.querySelector('.licenses-body');
          return [...body.querySelectorAll('.license-table tbody tr')].flatMap((row) => {
            const [name, , licence] = [...row.cells].map((cell) => cell.textContent);
            const targets = body.querySelectorAll(`[id="${row.querySelector('a').hash.slice(1)}"]`);
            if (targets.length !== 1) return [`${name}: ${targets.length} targets`];
            const heading = targets[0].textContent;
            return heading === licence || heading === `${name} — ${licence}` ? [] : [`${name}: opens ${heading}`];
          });""")
        self.assertEqual(faults, [])

        # Following an embedded file's link in the window brings its own heading into view.
        for position in (2, 1):
            row = f".license-table tbody tr:nth-last-child({position})"
            name = app.text_of(app.one(f"{row} td"))
            with self.subTest(row=name):
                app.driver.execute_script("document.querySelector('.licenses-body').scrollTop = 0")
                app.one(f"{row} a").click()
                app.wait_for(lambda: app.driver.execute_script("""
                  const box = document.querySelector('.licenses-body').getBoundingClientRect();
                  return [...document.querySelectorAll('.licenses-body h3')].some((heading) => {
                    const top = heading.getBoundingClientRect().top;
                    return heading.textContent.startsWith(arguments[0] + ' — ') && top >= box.top - 1 && top < box.bottom;
                  });""", name), f"the heading of {name} in view")
        app.shot("licences-embedded")


if __name__ == "__main__":
    e2e.unittest.main()
