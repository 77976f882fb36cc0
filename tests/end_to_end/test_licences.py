"""The Licenses dialog in the real window at its default size: each version on one line, every
licence link of the table opens that row's own licence text, and the close button answers while
the page goes in."""

import quillmere_e2e as e2e


class Licences(e2e.Scenario):
    def open_licences(self, env=None):
        app = self.start(env)
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("about.open"), ".menu-list")
        app.click(e2e.t("about.licenses"), ".about-modal")
        app.one(".licenses-body .license-table tbody tr")
        return app

    def open_held(self):
        """Opens the dialog with the licence page's fetch held back; answers the app, the close button's centre
        while the dialog is loading, and the page's scroll position."""
        app = self.start()
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("about.open"), ".menu-list")
        app.driver.execute_script("""
          const fetchPage = window.fetch;
          let release;
          const held = new Promise((resolve) => { release = resolve; });
          window.__releaseLicences = release;
          window.fetch = (url, ...rest) => String(url).includes('licenses-block')
            ? fetchPage(url, ...rest).then((response) => held.then(() => response)) : fetchPage(url, ...rest);
          // Where each click lands, in the order the page takes them.
          window.__clicks = [];
          window.addEventListener('click', (event) => {
            window.__clicks.push(event.target.closest('.modal-close') ? 'close' : event.target.closest('a') ? 'link'
              : event.target.className || event.target.tagName);
          }, true);""")
        app.click(e2e.t("about.licenses"), ".about-modal")
        app.one(".licenses-body .hint")
        app.shot("licences-loading")
        centre = app.centre_of(app.one(".licenses-modal .modal-close"))
        return app, centre, self.scroll_of(app)

    @staticmethod
    def scroll_of(app):
        return app.driver.execute_script(
            "return [document.scrollingElement.scrollTop, document.querySelector('.container').getBoundingClientRect().top]")

    def assert_closed_by_the_button(self, app, scroll):
        app.wait_gone(".licenses-modal")
        self.assertEqual(app.driver.execute_script("return window.__clicks.slice(-1)"), ["close"])
        self.assertEqual(self.scroll_of(app), scroll)

    def test_close_answers_while_the_page_goes_in(self):
        app, centre, scroll = self.open_held()
        app.driver.execute_script("window.__releaseLicences()")
        app.x_drag(centre, centre)
        self.assert_closed_by_the_button(app, scroll)

    def test_escape_does_nothing_and_close_still_answers(self):
        app, centre, scroll = self.open_held()
        app.driver.execute_script("window.__releaseLicences()")
        app.x_key("Escape")
        self.assertEqual(len(app.find(".licenses-modal")), 1)
        app.x_drag(centre, centre)
        self.assert_closed_by_the_button(app, scroll)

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
        # Following an embedded file's link in the window brings its own heading into view; the first is
        # followed as soon as the table is in, before the licence texts are.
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

        # What each row's link names as its target: the package's licence expression (h2) or the
        # embedded file's description and licence (h3).
        app.one('.licenses-body [aria-busy="false"]')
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

        # A text put in by parts lays out as the same text in one block.
        heights = app.driver.execute_script("""
          return [...document.querySelectorAll('.licenses-body pre')].filter((pre) => pre.firstElementChild)
            .map((pre) => {
              const copy = document.createElement('pre');
              copy.className = pre.className;
              copy.textContent = pre.textContent;
              pre.after(copy);
              const pair = [pre.getBoundingClientRect().height, copy.getBoundingClientRect().height];
              copy.remove();
              return pair;
            });""")
        self.assertGreater(len(heights), 0)
        self.assertEqual([a for a, b in heights if a != b], [])
        app.shot("licences-embedded")


if __name__ == "__main__":
    e2e.unittest.main()
