"""The tray host of the scenarios that set tray: a StatusNotifierWatcher that keeps the items
registered with it (a line "service<TAB>path" each in the items file), and its client, which
clicks an entry of the live item's menu or the item itself, as a panel does. Run as
python3 -m orca_speech.tray watch ITEMS | menu ITEMS LABEL | click ITEMS."""

import sys
from gi.repository import Gio, GLib

WATCHER = """<node><interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items_file = sys.argv[2]

def call(service, path, interface, method, args, reply=None):
    return bus.call_sync(service, path, interface, method, args, reply and GLib.VariantType(reply),
                         Gio.DBusCallFlags.NONE, 10000, None)

def watch():
    items = []
    def on_call(connection, sender, path, interface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            # An item names its bus name, or only its object path on the caller's connection.
            name = params.unpack()[0]
            service, item_path = (sender, name) if name.startswith("/") else (name, "/StatusNotifierItem")
            items.append(service + item_path)
            with open(items_file, "a", encoding="utf-8") as out:
                out.write(service + "\t" + item_path + "\n")
            connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (service + item_path,)))
        invocation.return_value(None)
    def on_property(connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]
    info = Gio.DBusNodeInfo.new_for_xml(WATCHER).interfaces[0]
    bus.register_object("/StatusNotifierWatcher", info, on_call, on_property, None)
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, None, None)
    GLib.MainLoop().run()

def live_item():
    # The last item registered whose owner is still on the bus (a second launch ends at once).
    with open(items_file, encoding="utf-8") as lines:
        for service, path in reversed([line.rstrip("\n").split("\t") for line in lines if line.strip()]):
            owned = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         GLib.Variant("(s)", (service,)), "(b)").unpack()[0]
            if owned:
                return service, path
    sys.exit("no tray item is registered")

def click_menu(label):
    service, path = live_item()
    menu = call(service, path, "org.freedesktop.DBus.Properties", "Get",
                GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")), "(v)").unpack()[0]
    _, layout = call(service, menu, "com.canonical.dbusmenu", "GetLayout",
                     GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()
    for child in layout[2]:
        entry, properties = child[0], child[1]
        if properties.get("label", "").replace("_", "") == label:
            call(service, menu, "com.canonical.dbusmenu", "Event",
                 GLib.Variant("(isvu)", (entry, "clicked", GLib.Variant("i", 0), 0)))
            return
    sys.exit("no tray menu entry " + label)

def click_item():
    service, path = live_item()
    call(service, path, "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))

if __name__ == "__main__":
    {"watch": watch, "menu": lambda: click_menu(sys.argv[3]), "click": click_item}[sys.argv[1]]()
