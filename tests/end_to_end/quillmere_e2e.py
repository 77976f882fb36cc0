"""The real application driven through WebKitWebDriver, against the fake proofing service.

Every scenario runs inside with-xvfb.sh, dbus-run-session and with-keyring.sh (see CMakeLists.txt):
HOME is a throwaway folder, so the web view's local storage starts empty and the Secret
Service is a private keyring. Environment read here:
  QUILLMERE_BUILD_DIR        the build tree holding quillmere, quillmere-fake-service, quillmere-invoke
  QUILLMERE_SERVICE_PORT     the loopback port that the UI of this build calls
  QUILLMERE_SCREENSHOTS      when set, a folder that receives a PNG of every screen shot()
  QUILLMERE_SCREEN_TAG       added to each PNG's name (language and scheme)
"""

import functools
import hashlib
import json
import os
import pathlib
import signal
import subprocess
import sys
import time
import unittest
import urllib.request

from selenium.common.exceptions import WebDriverException
from selenium.webdriver import Remote
from selenium.webdriver.common.by import By
from selenium.webdriver.webkitgtk.options import Options
from selenium.webdriver.webkitgtk.service import Service

BUILD_DIR = pathlib.Path(os.environ.get("QUILLMERE_BUILD_DIR", "build")).resolve()
SERVICE_PORT = int(os.environ.get("QUILLMERE_SERVICE_PORT", "47613"))
API_KEY = "e2e-key-0123456789"
WAIT_SECONDS = 60
LOCALES = pathlib.Path(__file__).resolve().parents[2] / "ui" / "src" / "i18n" / "locales"


def ui_language():
    """The UI language that the environment's LANGUAGE gives (the first of the four matching)."""
    for code in os.environ.get("LANGUAGE", "en").split(":"):
        if code[:2] in ("fr", "es", "pt", "en"):
            return code[:2]
    return "en"


def _lookup(table, key):
    for part in key.split("."):
        if not isinstance(table, dict) or part not in table:
            return None
        table = table[part]
    return table if isinstance(table, str) else None


@functools.cache
def _locale(language):
    return json.loads((LOCALES / f"{language}.json").read_text())


def t(key, **values):
    """The UI text of key in the environment's UI language (then English), placeholders filled."""
    for language in (ui_language(), "en"):
        text = _lookup(_locale(language), key)
        if text is not None:
            for name, value in values.items():
                text = text.replace("{{" + name + "}}", str(value))
            return text
    raise KeyError(f"no UI text {key}")

class FakeService:
    """quillmere-fake-service with its control server, for the life of a scenario."""

    def __init__(self, api_key=API_KEY):
        self.process = subprocess.Popen(
            [str(BUILD_DIR / "quillmere-fake-service"), "--port", str(SERVICE_PORT), "--api-key", api_key,
             "--control"], stdout=subprocess.PIPE, text=True)
        port = self.process.stdout.readline().strip()
        control = self.process.stdout.readline().strip()
        if not port or not control:
            self.process.wait(5)
            raise RuntimeError(f"the fake service did not start on port {SERVICE_PORT}")
        self.control = f"http://127.0.0.1:{control}"

    def stop(self):
        self.process.terminate()
        # A sanitizer build checks for leaks on its way out, which takes a while on a busy machine.
        self.process.wait(60)

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.control + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.read()

    def state(self):
        return json.loads(self._call("GET", "/state"))

    def galleries(self):
        return self.state()["galleries"]

    def upload(self, gallery_id, index, kind):
        return self._call("GET", f"/uploads/{gallery_id}/{index}/{kind}")

    def add_client_photos(self, gallery_id, photos):
        self._call("POST", f"/galleries/{gallery_id}/photos", photos)

    def lock(self, gallery_id):
        self._call("POST", f"/galleries/{gallery_id}/lock", {})

    def script(self, method, path, replies, always=False):
        self._call("POST", "/script", {"method": method, "path": path, "replies": replies, "always": always})

    def requests(self):
        return json.loads(self._call("GET", "/requests"))


class App:
    """One start of build/quillmere under WebKitWebDriver."""

    def __init__(self, picks, env=None):
        self.picks = picks
        options = Options()
        options.binary_location = str(BUILD_DIR / "quillmere")
        options.add_argument("--automation")
        # The driver checks the name and version that the application gives its session.
        options.set_capability("browserName", "Quillmere")
        options.set_capability("browserVersion", "1.3.0")
        environment = dict(os.environ)
        environment.update(env or {})
        environment.setdefault("GDK_BACKEND", "x11")
        # Native dialogs go through the desktop portal, which the scenario stands in.
        environment["GTK_USE_PORTAL"] = "1"
        # The driver starts the application with its own environment.
        self.service = Service(executable_path="/usr/bin/WebKitWebDriver", env=environment)
        self.service.start()
        try:
            self.driver = Remote(command_executor=self.service.service_url, options=options)
        except Exception:
            self.service.stop()
            raise
        self.driver.implicitly_wait(0)
        self.wait_for(lambda: self.driver.execute_script(
            "return document.readyState === 'complete' && !!document.querySelector('#root > *')"))

    def quit(self):
        """Ends the session, the driver and the application; a second call does nothing. On a busy machine the
        driver may end before it has ended the application, which then lives on with its window: it is ended
        here, so that no earlier start's process and window outlive the scenario that started them."""
        if self.service is None:
            return
        pid = self.app_pid()
        try:
            self.driver.quit()
        except WebDriverException:
            pass
        finally:
            self.service.stop()
            self.service = None
        if pid is not None:
            end_process(int(pid))

    # Waiting -------------------------------------------------------------------------------
    def wait_for(self, condition, what="condition", seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        last_error = None
        while time.monotonic() < deadline:
            try:
                value = condition()
                if value:
                    return value
            except WebDriverException as error:
                last_error = error
            time.sleep(0.1)
        raise AssertionError(f"timed out waiting for {what}" + (f": {last_error}" if last_error else ""))

    def find(self, css):
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    def one(self, css):
        return self.wait_for(lambda: (self.find(css) or [None])[0], css)

    def visible_texts(self, css):
        return [e.text for e in self.find(css) if e.is_displayed()]

    @staticmethod
    def text_of(element):
        """The element's text content (WebDriver's visible text leaves out some styled runs)."""
        return element.get_property("textContent") or ""

    def wait_text(self, css, text):
        """The first element matching css whose text contains text."""
        def found():
            for element in self.find(css):
                if text in self.text_of(element):
                    return element
            return None
        return self.wait_for(found, f"{css} showing {text!r}")

    def wait_gone(self, css, text=None):
        self.wait_for(lambda: not any(text is None or text in self.text_of(e) for e in self.find(css)),
                      f"{css} {text or ''} to go")

    # Acting --------------------------------------------------------------------------------
    def button(self, label, scope="body"):
        """The button, menu item or tab whose visible text or accessible name is label."""
        def found():
            for element in self.find(f"{scope} button, {scope} [role=menuitem], {scope} [role=tab]"):
                if self.text_of(element).strip() == label or element.get_attribute("aria-label") == label:
                    return element
            return None
        return self.wait_for(found, f"button {label!r}")

    @staticmethod
    def enabled(element):
        """Whether the control takes presses: not disabled, and not busy with its own work (aria-disabled)."""
        return element.is_enabled() and element.get_attribute("aria-disabled") != "true"

    def click(self, label, scope="body"):
        element = self.button(label, scope)
        self.wait_for(lambda: self.enabled(element), f"button {label!r} enabled")
        element.click()

    def field(self, label):
        """The input, select or textarea inside the label element whose text starts with label."""
        def found():
            for element in self.find("label"):
                if element.text.strip().startswith(label):
                    inner = element.find_elements(By.CSS_SELECTOR, "input, select, textarea")
                    if inner:
                        return inner[0]
                    target = element.get_attribute("for")
                    if target:
                        return self.driver.find_element(By.ID, target)
            return None
        return self.wait_for(found, f"field {label!r}")

    def set_value(self, element, text):
        """Sets a field as typing would, so React sees the change."""
        self.driver.execute_script("""
          const [element, text] = arguments;
          const proto = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype
                      : element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
                      : HTMLInputElement.prototype;
          Object.getOwnPropertyDescriptor(proto, 'value').set.call(element, text);
          element.dispatchEvent(new Event('input', { bubbles: true }));
          element.dispatchEvent(new Event('change', { bubbles: true }));
        """, element, text)

    def queue_pick(self, path):
        """The path that the next native file dialog answers (see fake_portal.py)."""
        with open(self.picks, "a") as queue:
            queue.write(f"{path}\n")

    def app_pid(self):
        """The process id of this start's application, the driver's child; None before it has started."""
        pids = subprocess.run(["pgrep", "-P", str(self.service.process.pid), "-x", "quillmere"],
                              capture_output=True, text=True, check=False).stdout.split()
        return pids[0] if pids else None

    def x_window(self):
        """This start's top-level X window, with the input focus on it: Xvfb runs no window manager to give it.
        The window of an earlier start may still be there while that process ends (a sanitizer build checks
        for leaks first), and would take the keys, so the window is found by the process that owns it (X
        window ids are reused, so an earlier start's id may come back as this one's)."""
        def window():
            pid = self.app_pid()
            if pid is None:
                return []
            # --all: by default xdotool matches windows that meet any one of the conditions.
            return subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", pid, "--name",
                                   "^Quillmere$"], capture_output=True, text=True, check=False).stdout.split()
        found = self.wait_for(lambda: next(iter(window()), None), "the app's window")
        subprocess.run(["xdotool", "windowfocus", "--sync", found], check=True)
        return found

    def input_counts(self):
        """How many key and mouse button events of each kind the page has taken, and whether it has the focus.
        The counters are set up on first use; they listen first, before any of the page's own handlers."""
        return self.driver.execute_script("""
          if (!window.__e2eInput) {
            const counts = window.__e2eInput = { keydown: 0, keyup: 0, mousedown: 0, mouseup: 0 };
            for (const type of Object.keys(counts)) window.addEventListener(type, () => { counts[type] += 1; }, true);
          }
          return { ...window.__e2eInput, focused: document.hasFocus() };""")

    def x_key(self, key):
        """Sends one key press through the X server (xdotool), as a keyboard would, to the app's window, and waits
        until the page has taken it: every key of the combination down, and up again unless the press moved the
        focus out of the page. What the key does is then done, but for the page's later renders."""
        self.x_window()
        before = self.input_counts()
        keys = len(key.split("+"))
        subprocess.run(["xdotool", "key", "--window", "0", key], check=True)

        def taken():
            now = self.input_counts()
            return now["keydown"] >= before["keydown"] + keys and (
                now["keyup"] >= before["keyup"] + keys or not now["focused"])
        self.wait_for(taken, f"the page to take the key {key}")

    def x_drag(self, start, end):
        """Presses the first mouse button at `start` and releases it at `end` through the X server, both
        points in the page's CSS pixels (a click when they are the same), and waits until the page has taken the
        release."""
        window = self.x_window()
        # The web view fills the window below any window chrome; the page is at scale 1.
        height = int(subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True,
                                    text=True, check=True).stdout.split("HEIGHT=")[1].split()[0])
        top = height - self.driver.execute_script("return window.innerHeight")
        middle = ((start[0] + end[0]) / 2, (start[1] + end[1]) / 2)
        def move(x, y):
            return ["mousemove", "--window", window, str(round(x)), str(round(y + top))]
        before = self.input_counts()
        # One xdotool run, so the X server gets the moves and the button in this order.
        subprocess.run(["xdotool", *move(*start), "mousedown", "1", *move(*middle), *move(*end), "mouseup", "1"],
                       check=True)
        self.wait_for(lambda: self.input_counts()["mouseup"] > before["mouseup"], "the page to take the release")

    def centre_of(self, element):
        return self.driver.execute_script("""
          const box = arguments[0].getBoundingClientRect();
          return [box.left + box.width / 2, box.top + box.height / 2];""", element)

    def focused(self):
        """The focused element's accessible label, else #id, else its text; "(page)" when no control has it."""
        return self.driver.execute_script("""
          const active = document.activeElement;
          if (!active || active === document.body) return '(page)';
          return active.getAttribute('aria-label') || (active.id && '#' + active.id) || active.textContent.trim();""")

    def focus_ring(self):
        """The focused element's outline colour when it draws a 2px ring, else "none"."""
        return self.driver.execute_script("""
          const style = getComputedStyle(document.activeElement);
          return style.outlineStyle !== 'none' && style.outlineWidth === '2px' ? style.outlineColor : 'none';""")

    def x_click(self, element):
        """A click of the first mouse button on the element's centre, through the X server."""
        centre = self.centre_of(element)
        self.x_drag(centre, centre)

    def local_storage(self, key):
        return self.driver.execute_script("return window.localStorage.getItem(arguments[0])", key)

    def shot(self, name, focus=None):
        """A PNG of the window into QUILLMERE_SCREENSHOTS, scrolled to show `focus` (CSS) if given."""
        folder = os.environ.get("QUILLMERE_SCREENSHOTS")
        if not folder:
            return
        if focus:
            self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", self.one(focus))
        tag = os.environ.get("QUILLMERE_SCREEN_TAG", "")
        pathlib.Path(folder).mkdir(parents=True, exist_ok=True)
        time.sleep(0.3)  # let transitions settle
        self.driver.save_screenshot(str(pathlib.Path(folder) / f"{name}{'-' + tag if tag else ''}.png"))


def stored_api_key():
    """The key in the Secret Service, read by the real command through the headless harness."""
    out = subprocess.run([str(BUILD_DIR / "quillmere-invoke"), "load_api_key"], capture_output=True, text=True,
                         check=True).stdout.strip().splitlines()
    kind, _, value = out[-1].partition(" ")
    assert kind == "resolve", out
    return json.loads(value)


def store_api_key(key):
    subprocess.run([str(BUILD_DIR / "quillmere-invoke"), "save_api_key", json.dumps({"apiKey": key})],
                   capture_output=True, check=True)


def process_ended(pid, seconds):
    """Whether the process ends within `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            # An ended process that its new parent has not reaped yet is a zombie ("Z").
            if pathlib.Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[0] == "Z":
                return True
        except FileNotFoundError:
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.1)


def end_process(pid, grace=10):
    """Waits up to `grace` seconds for the process to end, then ends it (SIGTERM, then SIGKILL)."""
    if process_ended(pid, grace):
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        if process_ended(pid, 60):
            return
    raise RuntimeError(f"process {pid} did not end")


def hash_tree(folder):
    """{relative path: sha256} of every file under folder."""
    root = pathlib.Path(folder)
    return {str(p.relative_to(root)): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(root.rglob("*")) if p.is_file()}


class Scenario(unittest.TestCase):
    """A fresh fake service per test; start() opens the application (again, for restarts)."""

    env = None

    def setUp(self):
        self.service = FakeService()
        self.addCleanup(self.service.stop)
        self.picks = pathlib.Path(tempfile_dir("picks")) / "queue"
        self.picks.touch()
        portal = subprocess.Popen([sys.executable, str(pathlib.Path(__file__).with_name("fake_portal.py")),
                                   str(self.picks)], stdout=subprocess.PIPE, text=True)
        self.addCleanup(portal.wait, 10)
        self.addCleanup(portal.terminate)
        if portal.stdout.readline().strip() != "ready":
            raise RuntimeError("the file-chooser portal did not start")
        self.app = None

    def start(self, env=None):
        if self.app is not None:
            self.app.quit()
        merged = dict(self.env or {})
        merged.update(env or {})
        self.app = App(self.picks, merged)
        self.addCleanup(self.app.quit)
        return self.app


FACE_FIXTURE = os.environ.get("QUILLMERE_FACE_FIXTURES", "")


def make_photo_folder(folder, with_face=True):
    """A source folder of real photos in the four formats, a raw companion and a text file.
    Answers the names of the photos that publishing takes, in listing order."""
    from PIL import Image, ImageDraw

    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)

    def picture(width, height, hue):
        image = Image.new("RGB", (width, height), (hue, 120, 255 - hue))
        draw = ImageDraw.Draw(image)
        for i in range(0, width, 40):
            draw.line([(i, 0), (width - i, height)], fill=(255 - hue, hue, 90), width=5)
        return image

    picture(2400, 1600, 30).save(folder / "alpha.jpg", quality=90)
    picture(1200, 1800, 90).save(folder / "bravo.png")
    picture(1000, 700, 150).save(folder / "charlie.webp", quality=90)
    picture(900, 600, 210).save(folder / "delta.tiff")
    (folder / "alpha.CR2").write_bytes(b"raw sensor data of alpha\x00\x01")
    (folder / "notes.txt").write_text("not a photo\n")
    names = ["alpha.jpg", "bravo.png", "charlie.webp", "delta.tiff"]
    face = pathlib.Path(FACE_FIXTURE) / "astronaut.png"
    if with_face and face.is_file():
        (folder / "echo-face.png").write_bytes(face.read_bytes())
        names.append("echo-face.png")
    return sorted(names)


def tempfile_dir(prefix):
    import tempfile
    return tempfile.mkdtemp(prefix=f"quillmere-{prefix}-")
