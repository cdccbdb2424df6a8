# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a screen reader meets it on Linux: through AT-SPI, read
with pyatspi, the client library of Orca.

The accessibility bus (at-spi2-core's at-spi-bus-launcher) runs inside a
private session bus that dbus-run-session gives the test alone, and keeps
its socket in the test's own runtime folder, so that nothing reaches the
desktop's buses or outlives the test. Accessibility is switched on as a
screen reader switches it on, through the bus's IsEnabled property, which
Qt reads when it starts.
"""

import os
import shutil
import signal
import subprocess
import sys

from session import Failure, die_with_parent, poll

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
_PRIVATE_BUS = "QUIVELLA_PRIVATE_SESSION_BUS"


def run_in_private_session_bus():
    """Runs this script again inside a private session bus, unless it already runs in one."""
    if os.environ.get(_PRIVATE_BUS) == str(os.getppid()):
        return
    runner = shutil.which("dbus-run-session")
    if runner is None:
        sys.exit("dbus-run-session is not installed (scripts/install-deps.sh installs dbus-daemon)")
    # dbus-run-session is the parent of the script it runs; a session bus
    # inherited from elsewhere is never taken for the private one.
    os.environ[_PRIVATE_BUS] = str(os.getpid())
    os.execv(runner, [runner, "--", sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]])


class AccessibilityBus:
    """at-spi-bus-launcher on the private session bus, for the X display given."""

    def __init__(self, display, folder):
        if not os.path.exists(LAUNCHER):
            raise Failure(f"{LAUNCHER} is missing (scripts/install-deps.sh installs at-spi2-core)")
        try:
            # pyatspi brings GObject introspection, through which the session bus is reached too.
            from gi.repository import Gio, GLib
        except ImportError as error:
            raise Failure(f"no pyatspi ({error}); scripts/install-deps.sh installs python3-pyatspi") from None
        self._gio, self._glib = Gio, GLib
        runtime = os.path.join(folder, "atspi-runtime")
        os.makedirs(runtime, 0o700, exist_ok=True)
        # The test's own client and the program find the bus through the
        # display and this folder.
        os.environ["DISPLAY"] = display
        os.environ["XDG_RUNTIME_DIR"] = runtime
        self._log = open(os.path.join(folder, "atspi.log"), "wb")
        self._session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        # What the session bus starts on demand (dconf, for the launcher)
        # keeps its files in the test's folder too, never in the home.
        places = {"XDG_RUNTIME_DIR": runtime}
        for name, sub in (("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config")):
            places[name] = os.path.join(folder, "atspi-" + sub)
            os.makedirs(places[name], 0o700, exist_ok=True)
        self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                   "UpdateActivationEnvironment", GLib.Variant("(a{ss})", (places,)))
        # A group of its own, so that the bus daemon it starts goes with it.
        self.launcher = subprocess.Popen([LAUNCHER], stdin=subprocess.DEVNULL, stdout=self._log,
                                         stderr=subprocess.STDOUT, start_new_session=True,
                                         preexec_fn=die_with_parent, env={**os.environ, **places})
        poll("the accessibility bus to start", self._registered)
        self._call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                   GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))))

    def _call(self, name, path, interface, method, arguments):
        return self._session.call_sync(name, path, interface, method, arguments, None,
                                       self._gio.DBusCallFlags.NONE, 5000, None)

    def _registered(self):
        if self.launcher.poll() is not None:
            self._log.flush()
            with open(self._log.name, errors="replace") as f:
                raise Failure(f"at-spi-bus-launcher ended with {self.launcher.returncode}:\n{f.read()}")
        reply = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", self._glib.Variant("(s)", ("org.a11y.Bus",)))
        return reply.unpack()[0]

    def stop(self):
        if self.launcher.poll() is None:
            os.killpg(self.launcher.pid, signal.SIGTERM)
            try:
                self.launcher.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.launcher.pid, signal.SIGKILL)
                self.launcher.wait()
        self._log.close()


def role_name(accessible):
    """The role's name as AT-SPI before 2.50 gave it: from 2.50 on (Debian 13) a push button's is "button"."""
    import pyatspi

    if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON:
        return "push button"
    return accessible.getRoleName()


class Node:
    """One accessible object as a reader gets it: role, name, description, its text, where it sits."""

    def __init__(self, accessible, path):
        self.accessible = accessible
        self.path = path  # the names of its ancestors and its own, from the application down
        self.role = role_name(accessible)
        self.name = accessible.name
        self.description = accessible.description
        try:
            self.text = accessible.queryText().getText(0, -1)
        except NotImplementedError:
            self.text = None

    def __repr__(self):
        return f"{self.role} {self.name!r}"

    def press(self):
        """Presses the object through its Press action, as a reader's user does; fails when it has none."""
        try:
            action = self.accessible.queryAction()
        except NotImplementedError:
            raise Failure(f"{self} has no actions") from None
        for i in range(action.nActions):
            if action.getName(i).lower() == "press":
                action.doAction(i)
                return
        raise Failure(f"{self} has no Press action")


def application(pid):
    """The accessible application of the process pid, once it has registered on the bus."""
    import pyatspi

    def registered():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    return poll("the program to appear on the accessibility bus", registered)


def walk(accessible, path=()):
    """Every object below accessible, depth first, as Nodes."""
    nodes = []
    for child in accessible:
        if child is None:
            continue
        node = Node(child, path + (child.name,))
        nodes.append(node)
        nodes.extend(walk(child, node.path))
    return nodes
