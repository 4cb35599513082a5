"""The desktop a screen reader test runs on: Xvfb with a German keyboard and
the AT-SPI bus, under the session bus the test was started in, and the
program run on it."""

import os
import subprocess
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def set_accessibility(enabled):
    """As a screen reader starting or ending sets it: both of the status's switches."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    for switch in ("IsEnabled", "ScreenReaderEnabled"):
        bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", switch, GLib.Variant("b", enabled))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)


def wait_for(what, timeout=10.0):
    """Turns GLib's loop until `what` gives something, so that events arrive meanwhile."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        GLib.MainContext.default().iteration(False)
        found = what()
        if found:
            return found
        time.sleep(0.02)
    return None


class Desktop:
    """Xvfb with a German keyboard and the accessibility bus, for the whole run."""

    def __init__(self):
        read, write = os.pipe()
        # Xvfb writes the number of the display it took once it accepts clients, a line at once or in parts.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
                                      "tcp", "-noreset"], pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            part = os.read(read, 32)
            if not part:
                raise RuntimeError("Xvfb did not start")
            number += part
        os.close(read)
        self.display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = self.display
        subprocess.run(["setxkbmap", "de"], check=True)
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], stderr=subprocess.DEVNULL)
        wait_for(lambda: subprocess.run(["gdbus", "introspect", "--session", "--dest", "org.a11y.Bus",
                                         "--object-path", "/org/a11y/bus"], capture_output=True).returncode == 0)

    def close(self):
        self.launcher.terminate()
        self.xvfb.terminate()


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


class Program:
    """The program run in a directory of its own, with records of unfinished runs of its own: the user's, where it
    would offer to finish one of them, are neither read nor touched."""

    def __init__(self, program, directory, environment=None):
        self.state = tempfile.TemporaryDirectory()
        environment = dict(environment or os.environ, XDG_STATE_HOME=self.state.name)
        self.process = subprocess.Popen([program], cwd=directory, env=environment,
                                        stderr=subprocess.PIPE, text=True)

    def application(self, timeout=10.0):
        """The program's application on the bus, once it is there."""
        def look():
            desktop = Atspi.get_desktop(0)
            for app in children(desktop):
                if app is not None and app.get_name() == "Velmar" and app.get_process_id() == self.process.pid:
                    return app
            return None
        return wait_for(look, timeout)

    def close(self):
        self.process.kill()
        errors = self.process.communicate()[1]
        self.state.cleanup()
        return errors


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=30)


def window_to_front(title):
    window = subprocess.run(["xdotool", "search", "--sync", "--name", "^" + title + "$"], capture_output=True,
                            text=True, timeout=10).stdout.split()[0]
    xdotool("windowfocus", "--sync", window)
