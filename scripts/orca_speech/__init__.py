"""Runs Lumenrake under the Orca screen reader in a desktop of its own and checks what Orca says.

scripts/orca-speech.sh is the command line; its header tells the options, the steps and the
scenarios. The modules, one concern each:

- desktop: the private desktop (folders, Xvfb, openbox, the session and accessibility buses, the
  tray host, the application and Orca) and its end;
- orca_log: Orca's speech log, its sections and the scenarios' expected lines;
- atspi_read and listener: what the accessibility bus says of the focus and of a window's controls;
- steps: the steps (keys, focus by name, clicks, the tray) in order;
- walk and act: the walk round a window and the presses of the controls that change data, and the
  findings both make from what they recorded;
- scenarios and walks: the scenarios; archive and history: the data some of them start from;
- cli: the options, one run and "--scenario all".
"""
