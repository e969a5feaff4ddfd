"""What the accessibility bus says of the application's windows and controls, read the way Orca
reads them. Run as its own process for each question (python3 -m orca_speech.atspi_read find
REGEX | landing | focused-object | menu-items), so that no answer comes from a cache of an earlier one.

A control is noted as a stop line: "role, name, showing, visible, x y w h, window role, window
name, window x y w h, path, chosen" joined by tabs, where path is the bridge's object path (which
tells two controls of one name apart, and one control that moved from two) and chosen, for a list,
the name of its chosen item."""

import re
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

LISTS = {Atspi.Role.LIST, Atspi.Role.LIST_BOX, Atspi.Role.TABLE, Atspi.Role.TREE, Atspi.Role.TREE_TABLE}


def flat(text):
    return " ".join((text or "").split())


def lumenrake_windows():
    """The top-level objects (windows and dialogs) of the application, whichever else is running."""
    desktop = Atspi.get_desktop(0)
    for a in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(a)
        if app is None or (app.get_name() or "").lower() != "lumenrake":
            continue
        for w in range(app.get_child_count()):
            window = app.get_child_at_index(w)
            if window is not None:
                yield window


def extents(accessible):
    box = accessible.get_extents(Atspi.CoordType.SCREEN)
    return "%d %d %d %d" % (box.x, box.y, box.width, box.height)


def chosen(source):
    """The item a list has chosen: what Orca should say on entering it. The first hundred items
    only: each is a question to the application, which Orca is asking too as the list takes the
    focus (a list of years of records holds thousands)."""
    if source.get_role() not in LISTS:
        return ""
    for i in range(min(source.get_child_count(), 100)):
        child = source.get_child_at_index(i)
        if child is None:
            continue
        states = child.get_state_set()
        if states.contains(Atspi.StateType.SELECTED) or states.contains(Atspi.StateType.FOCUSED):
            return flat(child.get_name())
    return ""


def stop_line(source):
    role, name = source.get_role_name(), flat(source.get_name())
    try:
        states = source.get_state_set()
        window = source
        while window.get_parent() is not None and window.get_parent().get_role() != Atspi.Role.APPLICATION:
            window = window.get_parent()
        return "\t".join([role, name, str(int(states.contains(Atspi.StateType.SHOWING))),
                          str(int(states.contains(Atspi.StateType.VISIBLE))), extents(source),
                          window.get_role_name(), flat(window.get_name()), extents(window),
                          source.path or "", chosen(source)])
    except Exception:
        return "\t".join([role, name, "?", "?", "0 0 0 0", "?", "?", "0 0 0 0", "", ""])


def find_showing(node, pattern, depth=0):
    """The extents of the first showing object, with a size, whose name matches `pattern`."""
    if node is None or depth > 40:
        return None
    try:
        if not node.get_state_set().contains(Atspi.StateType.SHOWING):
            return None
        if pattern.search(flat(node.get_name())):
            box = node.get_extents(Atspi.CoordType.SCREEN)
            if box.width > 0 and box.height > 0:
                return box
        for i in range(node.get_child_count()):
            found = find_showing(node.get_child_at_index(i), pattern, depth + 1)
            if found:
                return found
    except Exception:
        return None
    return None


def focused_showing(node, depth=0):
    """The control that has the keyboard under `node`: the first one that says it is focused, from
    the window down, parents first, among those that show (a list's items are not looked through:
    an item has the focus only in a focused list, which stands for it)."""
    if node is None or depth > 40:
        return None
    states = node.get_state_set()
    if depth > 0 and not states.contains(Atspi.StateType.SHOWING):
        return None
    if depth > 0 and states.contains(Atspi.StateType.FOCUSED):
        return node
    if node.get_role() in LISTS:
        return None
    for i in range(node.get_child_count()):
        found = focused_showing(node.get_child_at_index(i), depth + 1)
        if found:
            return found
    return None


def focused_anywhere(node):
    """The first object under `node` that says it is focused, parents first, as Orca looks for the
    focus when it starts or a key is pressed with a window as its focus."""
    if node.get_state_set().contains(Atspi.StateType.FOCUSED):
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = child and focused_anywhere(child)
        if found:
            return found
    return None


def menu_items(node, depth=0):
    """The names of the enabled entries of the showing menus under `node`."""
    if node is None or depth > 40:
        return []
    try:
        states = node.get_state_set()
        if depth > 0 and not states.contains(Atspi.StateType.SHOWING):
            return []
        if node.get_role_name() in ("menu item", "check menu item", "radio menu item"):
            return [flat(node.get_name())] if states.contains(Atspi.StateType.SENSITIVE) else []
        names = []
        for i in range(node.get_child_count()):
            names += menu_items(node.get_child_at_index(i), depth + 1)
        return names
    except Exception:
        return []


def open_menu():
    for window in lumenrake_windows():
        for name in menu_items(window):
            print(name)
    return 0


def find(pattern_text):
    pattern = re.compile(pattern_text)
    for window in lumenrake_windows():
        box = find_showing(window, pattern)
        if box:
            print(box.x + box.width // 2, box.y + box.height // 2)
            return 0
    return 1


def landing():
    for window in lumenrake_windows():
        if window.get_state_set().contains(Atspi.StateType.ACTIVE):
            found = focused_showing(window)
            print(stop_line(found) if found else "")
            return 0
    print("")
    return 0


def focused_object():
    desktop = Atspi.get_desktop(0)
    for a in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(a)
        for w in range(app.get_child_count() if app else 0):
            window = app.get_child_at_index(w)
            if window and window.get_state_set().contains(Atspi.StateType.ACTIVE):
                found = focused_anywhere(window)
                print("focused object: " + (found.get_role_name() + " " + flat(found.get_name()) if found else "none"))
                return 0
    print("focused object: no active window")
    return 0


if __name__ == "__main__":
    command = sys.argv[1]
    if command == "find":
        sys.exit(find(sys.argv[2]))
    sys.exit({"landing": landing, "focused-object": focused_object, "menu-items": open_menu}[command]())
