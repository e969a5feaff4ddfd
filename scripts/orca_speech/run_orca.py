"""Orca as its launcher runs it (with the system's Python, which has its modules), without the
launcher's hunt for other Orcas of the same user (which would end another desktop's reader, or
refuse to start beside it). Arguments: Orca's settings folder and the file for its debug log."""

import sys

prefs, debug_file = sys.argv[1], sys.argv[2]
sys.argv = [sys.argv[0]]
from orca import debug  # noqa: E402 (Orca reads sys.argv as it is imported)

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(debug_file, "w")
from orca import orca  # noqa: E402

manager = orca.getSettingsManager()
manager.activate(prefs, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
