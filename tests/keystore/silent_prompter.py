"""Stands in for the keyring's system prompter, one that never shows its prompts: an unlock
prompt that the keyring daemon opens stays open until the daemon ends it. Every prompt begun
adds a line to a log file.

usage: silent_prompter.py COMMAND [ARGS...]   runs the command, which finds the log file in
                                              QUILLMERE_PROMPT_LOG, and exits with its status
       silent_prompter.py --log FILE          serves until ended; prints "ready" once the
                                              prompter's name is owned
Either inside a D-Bus session with a keyring daemon.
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


def serve(log, on_owned):
    """Owns the prompter's name, then calls on_owned(loop); returns when the loop quits."""
    loop = GLib.MainLoop()

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        # Prompting is begun and never made ready: the daemon waits for a prompt that never shows.
        if method == "BeginPrompting":
            with open(log, "a") as lines:
                lines.write(f"{parameters.unpack()[0]}\n")
        invocation.return_value(None)

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.register_object(PATH, INTERFACE, on_call, None, None)
    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, lambda *_: on_owned(loop),
                                   lambda *_: loop.quit())
    loop.run()


def run_command(command):
    log = tempfile.NamedTemporaryFile(prefix="quillmere-prompts-", delete=False)
    log.close()
    status = {"code": 1}

    def start(loop):
        launcher = Gio.SubprocessLauncher.new(Gio.SubprocessFlags.NONE)
        launcher.setenv("QUILLMERE_PROMPT_LOG", log.name, True)
        child = launcher.spawnv(command)

        def ended(process, result):
            process.wait_finish(result)
            status["code"] = process.get_exit_status() if process.get_if_exited() else 1
            loop.quit()

        child.wait_async(None, ended)

    serve(log.name, start)
    os.unlink(log.name)
    return status["code"]


def main():
    if sys.argv[1:2] == ["--log"] and len(sys.argv) == 3:
        serve(sys.argv[2], lambda loop: print("ready", flush=True))
        return 0
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    return run_command(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
