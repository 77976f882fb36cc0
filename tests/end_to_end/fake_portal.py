"""A desktop portal on the session bus, for GTK's native dialogs under GTK_USE_PORTAL=1 (which
also sends GLib's proxy and network lookups here: no proxy, a full network).

Each OpenFile answers with the first line of the queue file (argv[1]), removed from it; an empty
queue answers "cancelled". Prints "ready" once the portal's name is owned.
"""

import pathlib
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = """
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="s" name="title" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.ProxyResolver">
    <method name="Lookup">
      <arg type="s" name="uri" direction="in"/>
      <arg type="as" name="proxies" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.NetworkMonitor">
    <method name="GetAvailable"><arg type="b" name="available" direction="out"/></method>
    <method name="GetMetered"><arg type="b" name="metered" direction="out"/></method>
    <method name="GetConnectivity"><arg type="u" name="connectivity" direction="out"/></method>
    <method name="GetStatus"><arg type="a{sv}" name="status" direction="out"/></method>
    <signal name="changed"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

queue = pathlib.Path(sys.argv[1])


def next_pick():
    lines = queue.read_text().splitlines() if queue.exists() else []
    if not lines:
        return None
    queue.write_text("".join(line + "\n" for line in lines[1:]))
    return lines[0]


def answer(connection, sender, handle):
    pick = next_pick()
    results = {"uris": GLib.Variant("as", [Gio.File.new_for_path(pick).get_uri()])} if pick else {}
    connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                           GLib.Variant("(ua{sv})", (0 if pick else 1, results)))
    return False


FIXED_ANSWERS = {
    "Lookup": GLib.Variant("(as)", (["direct://"],)),
    "GetAvailable": GLib.Variant("(b)", (True,)),
    "GetMetered": GLib.Variant("(b)", (False,)),
    "GetConnectivity": GLib.Variant("(u)", (4,)),
    "GetStatus": GLib.Variant("(a{sv})", ({"available": GLib.Variant("b", True),
                                            "metered": GLib.Variant("b", False),
                                            "connectivity": GLib.Variant("u", 4)},)),
}


def method_call(connection, sender, _path, _interface, method, parameters, invocation):
    if method in FIXED_ANSWERS:
        invocation.return_value(FIXED_ANSWERS[method])
        return
    if method != "OpenFile":
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
        return
    options = parameters.unpack()[2]
    token = options.get("handle_token", "t")
    handle = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    GLib.timeout_add(50, answer, connection, sender, handle)


def get_property(_connection, _sender, _path, interface, _name):
    return GLib.Variant("u", 3 if interface.endswith("FileChooser") else 1)


def bus_acquired(connection, _name):
    for info in Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces:
        connection.register_object(PATH, info, method_call, get_property, None)


def name_acquired(_connection, _name):
    print("ready", flush=True)


def name_lost(_connection, _name):
    sys.exit(f"cannot own {NAME}")


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, bus_acquired, name_acquired, name_lost)
GLib.MainLoop().run()
