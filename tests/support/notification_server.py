#!/usr/bin/python3
"""A desktop notification service (org.freedesktop.Notifications) that records what it is asked.

Run on a private session bus. Each Notify call is printed to standard output as one JSON line
{"call": "Notify", "id", "appName", "appIcon", "summary", "body", "actions", "hints", "image"},
each CloseNotification as {"call": "CloseNotification", "id"}. "ready" is printed once the name
is owned. The test invokes a notification's action as a click would, through the method
Click(id, action) of the interface test.NotificationServer on the same object, which makes the
service send ActionInvoked.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def emit(record):
    print(json.dumps(record), flush=True)


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        notification_id = int(replaces_id) or self.next_id
        self.next_id += 1
        image = hints.get("image-data")
        emit({
            "call": "Notify", "id": notification_id, "appName": str(app_name),
            "appIcon": str(app_icon), "summary": str(summary), "body": str(body),
            "actions": [str(a) for a in actions],
            "desktopEntry": str(hints.get("desktop-entry", "")),
            "image": None if image is None else {"width": int(image[0]), "height": int(image[1]),
                                                 "bytes": len(image[6])},
        })
        return dbus.UInt32(notification_id)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        emit({"call": "CloseNotification", "id": int(notification_id)})
        self.NotificationClosed(notification_id, dbus.UInt32(3))

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("recording-server", "test", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.method("test.NotificationServer", in_signature="us", out_signature="")
    def Click(self, notification_id, action_key):
        self.ActionInvoked(notification_id, action_key)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus)
    # The name is owned as long as this object lives.
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    emit({"call": "ready"})
    GLib.MainLoop().run()
    del server, name


if __name__ == "__main__":
    sys.exit(main())
