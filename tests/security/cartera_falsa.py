"""A stand-in for KDE's wallet daemon (org.kde.kwalletd5) on the session bus, holding its
entries in memory: what QtKeychain calls to keep, read and remove a password. Run by Debian's
system python3 on a private bus; prints "listo" once its name is taken."""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = "org.kde.KWallet"


class Cartera(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/modules/kwalletd5")
        self.entradas = {}

    @dbus.service.method(IFACE, in_signature="", out_signature="s")
    def networkWallet(self):
        return "kdewallet"

    @dbus.service.method(IFACE, in_signature="sxs", out_signature="i")
    def open(self, wallet, wid, appid):
        return 1

    @dbus.service.method(IFACE, in_signature="isss", out_signature="i")
    def entryType(self, handle, folder, key, appid):
        return 1 if (folder, key) in self.entradas else 0

    @dbus.service.method(IFACE, in_signature="isss", out_signature="s")
    def readPassword(self, handle, folder, key, appid):
        return self.entradas.get((folder, key), "")

    @dbus.service.method(IFACE, in_signature="issss", out_signature="i")
    def writePassword(self, handle, folder, key, value, appid):
        self.entradas[(folder, key)] = value
        return 0

    @dbus.service.method(IFACE, in_signature="isss", out_signature="i")
    def removeEntry(self, handle, folder, key, appid):
        return 0 if self.entradas.pop((folder, key), None) is not None else -1


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    nombre = dbus.service.BusName("org.kde.kwalletd5", bus)
    cartera = Cartera(bus)
    print("listo", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
