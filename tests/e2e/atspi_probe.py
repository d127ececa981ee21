#!/usr/bin/python3
"""Reads the player as a screen reader does, over AT-SPI, and prints JSON.

  atspi_probe.py tree              every object of the program "tunvell"
  atspi_probe.py getall ROUNDS     asks each object for all its properties at once
  atspi_probe.py events SECONDS    the focus and name events of that time

Runs against the session bus in DBUS_SESSION_BUS_ADDRESS; exits 2 when the
program is not on the accessibility bus.
"""
import json
import sys
import threading

import pyatspi
from gi.repository import Atspi, Gio, GLib

PROGRAM = "tunvell"


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == PROGRAM:
            return app
    return None


def describe(acc):
    state = acc.getState()
    entry = {
        "role": acc.getRoleName(),
        "name": acc.name,
        "description": acc.description,
        "focusable": state.contains(pyatspi.STATE_FOCUSABLE),
        "showing": state.contains(pyatspi.STATE_SHOWING),
        "focused": state.contains(pyatspi.STATE_FOCUSED),
        "path": acc.path,
    }
    try:
        value = acc.queryValue()
        entry["value"] = value.currentValue
    except NotImplementedError:
        return entry
    # What screen readers speak instead of the number (pyatspi has no call
    # for it yet).
    try:
        entry["value_text"] = Atspi.Value.get_text(acc)
    except GLib.Error as error:  # a bridge that cannot say
        entry["value_text_error"] = error.message
    return entry


def walk(acc, found, depth=0):
    found.append(describe(acc))
    # List items are many and say nothing about the controls.
    if depth > 8 or acc.getRole() == pyatspi.ROLE_LIST:
        return
    for index in range(acc.childCount):
        child = acc.getChildAtIndex(index)
        if child is not None:
            walk(child, found, depth + 1)


def accessibility_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                              None, GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
    address = reply.unpack()[0]
    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


def get_all(app, rounds):
    bus = accessibility_bus()
    objects = []
    walk(app, objects)
    answers = {"replies": 0, "errors": 0}
    # A call that reads past its arguments does not fail every time: ask often.
    interfaces = ("org.a11y.atspi.Accessible", "org.a11y.atspi.Component",
                  "org.a11y.atspi.Value", "")
    for _ in range(rounds):
        for entry in objects:
            for interface in interfaces:
                try:
                    bus.call_sync(app.app.bus_name, entry["path"],
                                  "org.freedesktop.DBus.Properties", "GetAll",
                                  GLib.Variant("(s)", (interface,)), None,
                                  Gio.DBusCallFlags.NONE, 5000, None)
                    answers["replies"] += 1
                except GLib.Error:
                    answers["errors"] += 1
    # Still there and still answering?
    answers["alive_name"] = program().getChildAtIndex(0).name
    return answers


def events(seconds):
    seen = []

    def heard(event):
        if not (event.type.startswith("focus") or event.type.endswith(":focused") or
                event.type.endswith(":accessible-name")):
            return
        try:
            source = {"role": event.source.getRoleName(), "name": event.source.name}
        except Exception:  # the object may be gone already
            source = {}
        seen.append({"type": event.type, "detail1": event.detail1, **source})

    # Whole families, as screen readers ask for them: Qt 6.4 sends nothing for
    # a subscription to "object:property-change:accessible-name" alone.
    pyatspi.Registry.registerEventListener(heard, "focus:", "object:state-changed",
                                           "object:property-change")
    print(json.dumps({"listening": True}), flush=True)
    threading.Timer(seconds, pyatspi.Registry.stop).start()
    pyatspi.Registry.start()
    return seen


def main():
    command = sys.argv[1]
    if command == "events":
        print(json.dumps(events(float(sys.argv[2]))), flush=True)
        return 0
    app = program()
    if app is None:
        return 2
    if command == "tree":
        found = []
        walk(app, found)
        print(json.dumps(found))
    elif command == "getall":
        print(json.dumps(get_all(app, int(sys.argv[2]))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
