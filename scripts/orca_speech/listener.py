"""Notes every focus the bridge reports: "role<TAB>name" a line in the focus log (for the focus
steps) and the same focus as a stop line (atspi_read.stop_line) in the stops log (for the walk and
the presses). Arguments: the two logs. Says "listening" once it listens."""

import sys

from orca_speech.atspi_read import Atspi, flat, stop_line

log = open(sys.argv[1], "a", encoding="utf-8", buffering=1)
stops = open(sys.argv[2], "a", encoding="utf-8", buffering=1)


def on_focus(event):
    if event.detail1 != 1:
        return
    try:
        role, name = event.source.get_role_name(), flat(event.source.get_name())
    except Exception:
        return
    log.write(role + "\t" + name + "\n")
    stops.write(stop_line(event.source) + "\n")


listener = Atspi.EventListener.new(on_focus)
listener.register("object:state-changed:focused")
print("listening", flush=True)
Atspi.event_main()
