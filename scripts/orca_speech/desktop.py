"""The private desktop: folders of its own (nothing of the user's session, settings or data is read
or changed), a virtual X server, openbox, a session bus that starts no services of the machine and
its accessibility bus, the tray host when a scenario asks for one, the application and Orca, whose
speech goes to a log instead of a sound device; and their end, in the reverse order."""

import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from orca_speech.orca_log import SpeechLog

PACKAGE = os.path.dirname(os.path.abspath(__file__))
FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"

SESSION_CONF = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={runtime}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class DesktopError(Exception):
    pass


def orca_settings(positions):
    return {
        "general": {
            "speechServerFactory": "lumenrake_speech_log",
            "speechServerInfo": ["Speech log", "log"],
            "enableSound": False,
            "enableBraille": False,
            "enableTutorialMessages": False,
            "firstStart": False,
            "enablePositionSpeaking": bool(positions),
            "orcaModifierKeys": ["Insert", "KP_Insert"],
        },
        "pronunciations": {},
        "keybindings": {},
        "profiles": {"default": {"profile": ["Default", "default"]}},
    }


def wait_until(condition, tries, pause=0.1):
    for _ in range(tries):
        if condition():
            return True
        time.sleep(pause)
    return False


def quiet(command):
    """Runs a command for its answer; its output, or None when it fails or does not answer within
    ten seconds (a client of an X server that has lost its socket waits for ever)."""
    try:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              check=True, timeout=10).stdout
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError):
        return None


def read_line(fd, seconds):
    """The first line a child writes to the pipe `fd` (its display number, its bus's address)."""
    data = b""
    end = time.monotonic() + seconds
    while b"\n" not in data:
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = os.read(fd, 256)
        if not chunk:
            break
        data += chunk
    os.close(fd)
    return data.decode().split("\n")[0].strip()


def bus_has(name):
    reply = quiet(["dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.NameHasOwner", "string:" + name])
    return reply is not None and "boolean true" in reply


class Desktop:
    """`options`: keep (a folder to keep everything in, or None), data (a data folder to start
    from), history_store (a store to start from, the introduction done) and history_day (the
    morning the application's clock starts at, "YYYY-MM-DD"), width, positions, tray, app."""

    def __init__(self, options):
        self.options = options
        self.processes = []
        self.root = None
        self.app_process = None

    # The paths of what the run keeps.
    def path(self, name):
        return os.path.join(self.root, name)

    def start(self, settle):
        o = self.options
        if o.keep:
            os.makedirs(o.keep, exist_ok=True)
            self.root = o.keep
        else:
            self.root = tempfile.mkdtemp()
        env = os.environ
        env.update(HOME=self.path("home"), XDG_DATA_HOME=self.path("data"), XDG_CONFIG_HOME=self.path("config"),
                   XDG_CACHE_HOME=self.path("cache"), XDG_RUNTIME_DIR=self.path("runtime"))
        for folder in ("home", "data", "config", "cache", "runtime", "orca"):
            os.makedirs(self.path(folder), exist_ok=True)
        os.chmod(self.path("runtime"), 0o700)
        if o.data:
            shutil.copytree(o.data, env["XDG_DATA_HOME"], dirs_exist_ok=True, symlinks=True)
        self.app_env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        if o.history_store:
            # A user of ten years has long left the introduction behind.
            os.makedirs(os.path.join(env["XDG_DATA_HOME"], "Lumenrake"), exist_ok=True)
            os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "Lumenrake"), exist_ok=True)
            shutil.copyfile(o.history_store, os.path.join(env["XDG_DATA_HOME"], "Lumenrake", "Lumenrake.sqlite"))
            with open(os.path.join(env["XDG_CONFIG_HOME"], "Lumenrake", "Lumenrake.conf"), "w") as conf:
                conf.write("[General]\nhasCompletedOnboarding=true\n")
            # The application's clock starts at 09:00 of that morning (libfaketime, Debian's faketime).
            self.app_env.update(TZ="Asia/Tokyo", LD_PRELOAD=FAKETIME, FAKETIME="@%s 09:00:00" % o.history_day)
        for name in ("SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        # The helpers run as modules of this package, with the system's Python.
        env["PYTHONPATH"] = os.path.dirname(PACKAGE) + (":" + env["PYTHONPATH"] if env.get("PYTHONPATH") else "")
        env["PYTHONDONTWRITEBYTECODE"] = "1"

        self.start_x(o.width)
        self.start_buses()
        self.start_openbox()
        self.prepare_orca(o.positions)
        if o.tray:
            self.start_tray_host()
        self.app_process = self.spawn([o.app], self.path("lumenrake.log"), extra_env=self.app_env)
        wait_until(lambda: quiet(["xdotool", "search", "--name", "^Lumenrake"]) is not None, 300)
        self.spawn([sys.executable, self.path("orca/run_orca.py"), self.path("orca"), self.path("orca-debug.log")],
                   self.path("orca.log"))
        # Orca is ready once it has said something (its start message).
        wait_until(self.speech.spoken, 300)
        found = (quiet(["xdotool", "search", "--name", "^Lumenrake"]) or "").split()
        window = found[0] if found else ""
        if subprocess.run(["xdotool", "windowactivate", "--sync", window], stderr=subprocess.DEVNULL).returncode:
            subprocess.run(["xdotool", "windowfocus", window])
        # The application's window, or its dialog over it (the introduction on a first start, the
        # planning sheet on a morning), is active: at once, or within a few seconds on a loaded
        # machine, where the window manager may still be handing the focus over.
        def app_active():
            return (self.active_window_name().startswith("Lumenrake")
                    or (quiet(["xdotool", "getactivewindow", "getwindowpid"]) or "").strip() == str(self.app_process.pid))
        if not wait_until(app_active, 50):
            raise DesktopError("no window of the application is active")
        time.sleep(settle)

    def spawn(self, command, log, extra_env=None):
        env = dict(os.environ, **(extra_env or {}))
        with open(log, "a") as out:
            process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env)
        self.processes.append(process)
        return process

    def start_x(self, width):
        # The X server picks a free display number itself and writes it (or takes the one it is given).
        read_end, write_end = os.pipe()
        display = os.environ.get("LUMENRAKE_ORCA_DISPLAY")
        command = ["Xvfb"] + ([":" + display] if display else []) + [
            "-displayfd", str(write_end), "-screen", "0", "%sx800x24" % width, "-nolisten", "tcp"]
        self.processes.append(subprocess.Popen(command, pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        os.close(write_end)
        number = read_line(read_end, 30)
        if not number:
            raise DesktopError("the X server did not start")
        os.environ["DISPLAY"] = ":" + number

    def start_buses(self):
        with open(self.path("session.conf"), "w") as conf:
            conf.write(SESSION_CONF.format(runtime=self.path("runtime")))
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--config-file=" + self.path("session.conf"), "--nofork", "--print-address=%d" % write_end],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        os.close(write_end)
        address = read_line(read_end, 30)
        if not address:
            raise DesktopError("the session bus did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        self.processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: bus_has("org.a11y.Bus"), 300)

    def start_openbox(self):
        openbox = self.spawn(["openbox", "--sm-disable"], self.path("openbox.log"))
        # Orca counts a frame as the active window only once a window manager has made it so: the
        # application starts once openbox manages the screen (which a loaded machine can keep waiting).
        managed = lambda: "window id" in (quiet(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]) or "")  # noqa: E731
        ended = lambda: openbox.poll() is not None  # noqa: E731
        if not wait_until(lambda: managed() or ended(), 900) or not managed():
            with open(self.path("openbox.log")) as log:
                raise DesktopError("openbox did not start on %s:\n%s" % (os.environ["DISPLAY"], log.read()))

    def prepare_orca(self, positions):
        # Orca's speech server writes each utterance to the speech log; Orca's own debug log keeps
        # why it spoke or did not.
        shutil.copyfile(os.path.join(PACKAGE, "speech_server.py"), self.path("orca/lumenrake_speech_log.py"))
        shutil.copyfile(os.path.join(PACKAGE, "run_orca.py"), self.path("orca/run_orca.py"))
        with open(self.path("orca/user-settings.conf"), "w") as conf:
            json.dump(orca_settings(positions), conf, indent=2)
        os.environ["LUMENRAKE_SPEECH_LOG"] = self.path("speech.log")
        self.speech = SpeechLog(self.path("speech.log"))
        self.speech.create()

    def start_tray_host(self):
        open(self.path("tray-items"), "w").close()
        self.spawn([sys.executable, "-m", "orca_speech.tray", "watch", self.path("tray-items")], self.path("tray.log"))
        wait_until(lambda: bus_has("org.kde.StatusNotifierWatcher"), 300)

    def start_listener(self):
        """Every focus the bridge reports, for the focus steps, the walk and the presses."""
        for name in ("act.log", "focus.log", "stops.log", "walk.log"):
            open(self.path(name), "w").close()
        self.spawn([sys.executable, "-m", "orca_speech.listener", self.path("focus.log"), self.path("stops.log")],
                   self.path("focus_listener.log"))

        # The first step may be a walk, whose first Tab must not pass before the listener hears it.
        def listening():
            with open(self.path("focus_listener.log")) as log:
                return "listening" in log.read()
        wait_until(listening, 100)

    def launch_again(self):
        # The second start hands over to the running one and ends.
        with open(self.path("lumenrake.log"), "a") as out:
            return subprocess.run([self.options.app], stdout=out, stderr=subprocess.STDOUT,
                                  env=dict(os.environ, **self.app_env)).returncode

    def active_window_name(self):
        return (quiet(["xdotool", "getactivewindow", "getwindowname"]) or "").rstrip("\n")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.root and not self.options.keep:
            shutil.rmtree(self.root, ignore_errors=True)
