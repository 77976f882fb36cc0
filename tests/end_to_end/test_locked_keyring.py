"""A key kept in a keyring that is locked, its unlock prompt dismissed: the window names the
keyring instead of asking for a key, and unlocking the keyring is enough for the running app,
also while a read still waits for an unlock prompt."""

import pathlib
import subprocess
import sys

from gi.repository import Gio, GLib

import quillmere_e2e as e2e

KEYRING_PASSWORD = "quillmere-test"  # the one tests/keystore/with-keyring.sh creates the keyring with
SECRETS = "/org/freedesktop/secrets"
SILENT_PROMPTER = pathlib.Path(__file__).resolve().parents[1] / "keystore" / "silent_prompter.py"


def _call(path, interface, method, parameters, reply_type=None, bus_name="org.freedesktop.secrets"):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(bus_name, path, interface, method, parameters,
                         GLib.VariantType(reply_type) if reply_type else None, Gio.DBusCallFlags.NONE, 10000, None)


def _default_keyring():
    return _call(SECRETS, "org.freedesktop.Secret.Service", "ReadAlias", GLib.Variant("(s)", ("default",)),
                 "(o)").unpack()[0]


def dismiss_prompts():
    """The keyring's prompter, started by the bus, finds no display: every prompt is dismissed."""
    _call("/org/freedesktop/DBus", "org.freedesktop.DBus", "UpdateActivationEnvironment",
          GLib.Variant("(a{ss})", ({"DISPLAY": ":nonexistent", "WAYLAND_DISPLAY": ""},)),
          bus_name="org.freedesktop.DBus")


def lock_keyring():
    _call(SECRETS, "org.freedesktop.Secret.Service", "Lock", GLib.Variant("(ao)", ([_default_keyring()],)), "(aoo)")


def silence_prompts(test):
    """From now on the keyring's unlock prompts stay open, as one the user leaves unanswered
    would. Answers a function giving the number of prompts begun."""
    log = pathlib.Path(e2e.tempfile_dir("prompts")) / "log"
    log.touch()
    prompter = subprocess.Popen([sys.executable, str(SILENT_PROMPTER), "--log", str(log)], stdout=subprocess.PIPE,
                                text=True)
    test.addCleanup(prompter.wait, 10)
    test.addCleanup(prompter.terminate)
    if prompter.stdout.readline().strip() != "ready":
        raise RuntimeError("the silent prompter did not start")
    return lambda: len(log.read_text().splitlines())


def unlock_keyring():
    """As logging in does: the password goes to a keyring daemon, which takes over the bus name."""
    subprocess.run(["gnome-keyring-daemon", "--replace", "--unlock", "--daemonize", "--components=secrets"],
                   input=KEYRING_PASSWORD.encode(), capture_output=True, check=True)


class LockedKeyring(e2e.Scenario):
    def test_locked_keyring_is_named_and_unlocking_is_enough(self):
        e2e.store_api_key(e2e.API_KEY)
        dismiss_prompts()
        lock_keyring()
        locked = e2e.t("keyStore.lockedNotice").split("({{detail}}")[0]
        app = self.start()
        notice = app.wait_text(".notice", locked)
        self.assertIn("the keyring is locked", app.text_of(notice))
        self.assertNotIn(e2e.t("settings.apiKeyMissingNotice"), app.text_of(notice))
        app.shot("keyring-locked")

        # Still locked: Settings reads again and says the same under the key field.
        app.click(e2e.t("settings.open"), ".notice")
        app.wait_text(".settings-modal .error", locked)
        self.assertEqual(app.one(".settings-modal .input-with-toggle input").get_attribute("value"), "")
        app.shot("keyring-locked-settings")
        app.click(e2e.t("settings.close"), ".settings-modal")
        app.wait_gone(".modal-overlay")

        # A read whose unlock prompt is still open when the keyring is unlocked elsewhere: its
        # daemon goes away with the prompt, and the store never answers that read.
        prompts = silence_prompts(self)
        app.click(e2e.t("settings.open"), ".notice")
        app.wait_for(lambda: prompts() == 1, "the unlock prompt of the read")
        app.click(e2e.t("settings.close"), ".settings-modal")
        app.wait_gone(".modal-overlay")

        unlock_keyring()
        app.click(e2e.t("settings.open"), ".notice")
        field = app.one(".settings-modal .input-with-toggle input")
        app.wait_for(lambda: field.get_attribute("value") == e2e.API_KEY, "the stored key in the field")
        app.wait_gone(".settings-modal .error")
        app.click(e2e.t("settings.close"), ".settings-modal")
        app.wait_gone(".notice")


if __name__ == "__main__":
    e2e.unittest.main()
