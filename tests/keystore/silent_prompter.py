"""Runs a command while standing in for the keyring's system prompter, one that never shows
its prompts: an unlock prompt that the keyring daemon opens stays open until the daemon ends it.
Every prompt begun adds a line to the file that QUILLMERE_PROMPT_LOG names for the command.

usage: silent_prompter.py COMMAND [ARGS...]   (inside a D-Bus session with a keyring daemon)
"""

import os
import sys
import tempfile

from gi.repository import Gio, GLib

NAME = "org.gnome.keyring.SystemPrompter"
PATH = "/org/gnome/keyring/Prompter"
INTERFACE = Gio.DBusNodeInfo.new_for_xml("""
<node><interface name="org.gnome.keyring.internal.Prompter">
  <method name="BeginPrompting"><arg type="o" name="callback" direction="in"/></method>
  <method name="PerformPrompt">
    <arg type="o" name="callback" direction="in"/><arg type="s" name="type" direction="in"/>
    <arg type="a{sv}" name="properties" direction="in"/><arg type="s" name="exchange" direction="in"/>
  </method>
  <method name="StopPrompting"><arg type="o" name="callback" direction="in"/></method>
</interface></node>""").interfaces[0]


def main():
    log = tempfile.NamedTemporaryFile(prefix="quillmere-prompts-", delete=False)
    log.close()
    loop = GLib.MainLoop()
    status = {"code": 1}

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        # Prompting is begun and never made ready: the daemon waits for a prompt that never shows.
        if method == "BeginPrompting":
            with open(log.name, "a") as lines:
                lines.write(f"{parameters.unpack()[0]}\n")
        invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object(PATH, INTERFACE, on_call, None, None)

    def run_command(*_):
        env = dict(os.environ, QUILLMERE_PROMPT_LOG=log.name)
        launcher = Gio.SubprocessLauncher.new(Gio.SubprocessFlags.NONE)
        launcher.set_environ([f"{k}={v}" for k, v in env.items()])
        child = launcher.spawnv(sys.argv[1:])

        def ended(process, result):
            process.wait_finish(result)
            status["code"] = process.get_exit_status() if process.get_if_exited() else 1
            loop.quit()

        child.wait_async(None, ended)

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, run_command, lambda *_: loop.quit())
    loop.run()
    os.unlink(log.name)
    return status["code"]


if __name__ == "__main__":
    sys.exit(main())
