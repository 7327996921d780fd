#!/usr/bin/python3
"""A stand-in desktop notification service for the tests.

Owns org.freedesktop.Notifications on the session bus and appends every
Notify call to a log file, one line per call: application name, icon,
summary and body, each as hexadecimal UTF-8, separated by spaces. Writes
"ready" to the ready file once it owns the name.

    notify-recorder.py LOGFILE READYFILE
"""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


def hexutf8(text):
    return str(text).encode("utf-8").hex() or "-"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log_path):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log_path = log_path
        self.last_id = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions,
               hints, timeout):
        self.last_id += 1
        fields = (app_name, app_icon, summary, body)
        with open(self.log_path, "a", encoding="ascii") as log:
            log.write(" ".join(hexutf8(f) for f in fields) + "\n")
        return self.last_id

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("zq-test-recorder", "Zq", "1.0", "1.2")


def main():
    log_path, ready_path = sys.argv[1], sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    recorder = Recorder(bus, log_path)
    with open(ready_path, "w", encoding="ascii") as ready:
        ready.write("ready\n")
    loop = GLib.MainLoop()
    bus.add_signal_receiver(loop.quit, signal_name="Disconnected",
                            dbus_interface="org.freedesktop.DBus.Local")
    loop.run()
    del name, recorder


if __name__ == "__main__":
    main()
