"""Opens the Licenses dialog in the real window, once per start of the application, and prints the
time from the click on "Licenses" to the package list shown and to the whole page put in, and the
longest task on the page's thread meanwhile.

WebKitGTK has no long-task entries, so a probe injected before the click measures the gaps of a
chain of zero-delay timers: a gap is the longest stretch the thread spent on something else (a
script task, or style, layout and paint of a frame), plus the timer's own clamp of about 4 ms.
"Shown" is the first frame after the table is in the dialog and its loading hint has gone;
"complete" the first frame after the dialog's list no longer says it is busy (aria-busy).
Environment: QUILLMERE_BUILD_DIR and QUILLMERE_SERVICE_PORT (as the end-to-end tests), REPEAT (5).
"""

import os
import pathlib
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "end_to_end"))
import quillmere_e2e as e2e  # noqa: E402

PROBE = """
const probe = window.__licences = { click: null, shown: null, complete: null, longest: 0, over50: 0 };
let last = performance.now();
const tick = () => {
  const now = performance.now();
  if (probe.click !== null && probe.complete === null) {
    probe.longest = Math.max(probe.longest, now - last);
    if (now - last > 50) probe.over50 += 1;
  }
  last = now;
  if (probe.complete === null) setTimeout(tick, 0);
};
setTimeout(tick, 0);
window.addEventListener('click', () => { if (probe.click === null) probe.click = performance.now(); }, true);
const afterFrame = (set) => requestAnimationFrame(() => setTimeout(() => set(performance.now()), 0));
const check = () => {
  const body = document.querySelector('.licenses-body');
  if (!body) return;
  if (probe.shown === null && body.querySelector('.license-table tbody tr') && !body.querySelector('.hint')) {
    probe.shown = -1;
    afterFrame((at) => { probe.shown = at; });
  }
  if (probe.shown !== null && probe.complete === null && probe.pending !== true &&
      !body.querySelector('[aria-busy="true"]')) {
    probe.pending = true;
    afterFrame((at) => { probe.complete = at; });
  }
};
new MutationObserver(check).observe(document.body, { childList: true, subtree: true, attributes: true,
                                                     attributeFilter: ['aria-busy'] });
"""


def one_opening(service):
    app = e2e.App(None)
    try:
        app.click(e2e.t("menu.open"))
        app.click(e2e.t("about.open"), ".menu-list")
        app.button(e2e.t("about.licenses"), ".about-modal")
        app.driver.execute_script(PROBE)
        app.click(e2e.t("about.licenses"), ".about-modal")
        app.wait_for(lambda: app.driver.execute_script(
            "const p = window.__licences; return p.complete !== null && p.shown > 0"), "the page put in", 300)
        p = app.driver.execute_script("return window.__licences")
        rows = app.driver.execute_script("return document.querySelectorAll('.license-table tbody tr').length")
        return p["shown"] - p["click"], p["complete"] - p["click"], p["longest"], p["over50"], rows
    finally:
        app.quit()


def stats(values):
    return f"{statistics.median(values):.0f} [{min(values):.0f}-{max(values):.0f}]"


def main():
    repeat = int(os.environ.get("REPEAT", "5"))
    service = e2e.FakeService()
    try:
        runs = [one_opening(service) for _ in range(repeat)]
    finally:
        service.stop()
    shown, complete, longest, over50, rows = zip(*runs)
    load = pathlib.Path("/proc/loadavg").read_text().split()[:3]
    print(f"Licenses dialog, first opening of {repeat} starts, {os.cpu_count()} CPUs, load average {' '.join(load)};"
          f" {rows[0]} package rows")
    print(f"{'click to list shown ms':<26} {'click to page complete ms':<27} {'longest task ms':<17} tasks over 50 ms")
    print(f"{stats(shown):<26} {stats(complete):<27} {stats(longest):<17} {stats(over50)}")


if __name__ == "__main__":
    main()
