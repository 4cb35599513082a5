"""A screen reader's view of the program, through the desktop's own
accessibility bus: Xvfb, a session bus and the AT-SPI bus started here, and
pyatspi as the client, as Orca reads and drives a program."""

import os
import subprocess
import sys
import tempfile
import unittest

from desktop_session import (Atspi, Desktop, Gio, GLib, Program, children, set_accessibility, wait_for,
                             window_to_front, xdotool)

PROGRAM = sys.argv.pop(1)


def states(node):
    state_set = node.get_state_set()
    return {s for s in Atspi.StateType.__enum_values__.values() if state_set.contains(s)}


def role(node):
    return node.get_role_name()


def find(node, role_name, name=None):
    for child in children(node):
        if child is None:
            continue  # gone between the count and the look
        try:
            if role(child) == role_name and (name is None or child.get_name() == name):
                return child
        except GLib.Error:
            # A window that closed between the listing and the look: the bus no longer knows it.
            continue
    return None


def label_of(node):
    for relation in node.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            return relation.get_target(0).get_name()
    return None


def text_of(node):
    text = node.get_text_iface()
    return text.get_text(0, text.get_character_count())


DESKTOP = None


def setUpModule():
    global DESKTOP
    DESKTOP = Desktop()


def tearDownModule():
    DESKTOP.close()


class ScreenReaderTest(unittest.TestCase):
    def setUp(self):
        set_accessibility(True)
        self.directory = tempfile.TemporaryDirectory()
        self.program = Program(PROGRAM, self.directory.name)
        self.app = self.program.application()
        self.assertIsNotNone(self.app, "the program did not appear on the accessibility bus")
        self.dialog = wait_for(lambda: find(self.app, "dialog", "VelmarDialog"))
        self.assertIsNotNone(self.dialog)
        self.events = []
        self.listener = Atspi.EventListener.new(lambda event: self.events.append(event))

    def tearDown(self):
        self.listener.deregister("object:state-changed:focused")
        self.listener.deregister("object:text-changed:insert")
        self.program.close()
        self.directory.cleanup()

    def test_the_main_dialog_reads_as_the_table_says(self):
        expected = [
            ("text", "Dateiname", "Dateiname :", {Atspi.StateType.FOCUSED, Atspi.StateType.EDITABLE}),
            ("label", "Dateiname :", None, set()),
            ("password text", "Schlüssel", "Schlüssel :", {Atspi.StateType.EDITABLE, Atspi.StateType.FOCUSABLE}),
            ("label", "Schlüssel :", None, set()),
            ("push button", "Ok", None, {Atspi.StateType.FOCUSABLE, Atspi.StateType.ENABLED}),
            ("push button", "Hilfe", None, {Atspi.StateType.FOCUSABLE}),
            ("push button", "Abbruch", None, {Atspi.StateType.FOCUSABLE}),
            ("radio button", "Crypt", None, {Atspi.StateType.CHECKED}),
            ("radio button", "DeCrypt", None, set()),
            ("separator", "", None, set()),
            ("icon", "Velmar", None, set()),
        ]
        self.assertIn(Atspi.StateType.ACTIVE, states(self.dialog))
        found = children(self.dialog)
        self.assertEqual([(role(n), n.get_name()) for n in found], [(r, name) for r, name, _, _ in expected])
        for node, (_, name, label, wanted) in zip(found, expected):
            with self.subTest(name):
                self.assertEqual(label_of(node), label)
                self.assertLessEqual(wanted, states(node))
        self.assertNotIn(Atspi.StateType.CHECKED, states(found[8]))
        self.assertNotIn(Atspi.StateType.FOCUSABLE, states(found[10]))
        ok = found[4].get_action_iface()
        self.assertEqual((ok.get_n_actions(), ok.get_action_name(0), ok.get_key_binding(0)), (1, "press", "<Alt>o"))
        self.assertEqual(found[7].get_action_iface().get_action_name(0), "select")
        group = [r for r in found[7].get_relation_set() if r.get_relation_type() == Atspi.RelationType.MEMBER_OF][0]
        self.assertEqual([group.get_target(i).get_name() for i in range(group.get_n_targets())], ["Crypt", "DeCrypt"])
        defaults = [n.get_name() for n in found[4:7] if Atspi.StateType.IS_DEFAULT in states(n)]
        self.assertEqual(len(defaults), 1)

    def test_typed_name_is_read_back_and_the_key_only_as_marks_and_tab_moves_the_focus(self):
        self.listener.register("object:state-changed:focused")
        self.listener.register("object:text-changed:insert")
        window_to_front("VelmarDialog")
        name_field, key_field = children(self.dialog)[0], children(self.dialog)[2]
        xdotool("type", "--delay", "20", "Brief an Jürgen.txt")
        self.assertEqual(wait_for(lambda: text_of(name_field) == "Brief an Jürgen.txt" or None), True)
        self.assertEqual(name_field.get_text_iface().get_caret_offset(), len("Brief an Jürgen.txt"))
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "geheim")
        self.assertEqual(wait_for(lambda: text_of(key_field) == "******" or None), True)
        self.assertEqual(role(key_field), "password text")
        # What a screen reader hears as it is typed: the name's characters, the key's marks only.
        def heard():
            typed = {}
            for event in self.events:
                if event.type.startswith("object:text-changed"):
                    typed[event.source.get_name()] = typed.get(event.source.get_name(), "") + event.any_data
            return typed
        expected = {"Dateiname": "Brief an Jürgen.txt", "Schlüssel": "******"}
        self.assertEqual(wait_for(lambda: heard() == expected or None), True, heard())
        xdotool("key", "Tab")
        focused = wait_for(lambda: [e.source.get_name() for e in self.events
                                    if e.type.endswith("focused") and e.detail1 == 1][-2:] == ["Schlüssel", "Ok"]
                           or None)
        self.assertTrue(focused, [(e.source.get_name(), e.detail1) for e in self.events])

    def test_ok_pressed_through_its_action_shows_the_key_error_as_an_alert(self):
        with open(os.path.join(self.directory.name, "daten.bin"), "wb") as data:
            data.write(b"x" * 100)
        window_to_front("VelmarDialog")
        xdotool("type", "--delay", "20", "daten.bin")
        wait_for(lambda: text_of(children(self.dialog)[0]) == "daten.bin" or None)
        self.assertTrue(children(self.dialog)[4].get_action_iface().do_action(0))
        alert = wait_for(lambda: find(self.app, "alert", "FehlerMeldung"))
        self.assertIsNotNone(alert, [(role(w), w.get_name()) for w in children(self.app)])
        self.assertIn("Ihr Schlüssel ist ungültig !", [n.get_name() for n in children(alert) if role(n) == "label"])
        self.assertIn(Atspi.StateType.MODAL, states(alert))
        icons = [n for n in children(alert) if role(n) == "icon"]
        self.assertEqual([n.get_name() for n in icons], ["Warnung"])
        self.assertNotIn(Atspi.StateType.FOCUSABLE, states(icons[0]))
        self.assertNotIn(Atspi.StateType.SENSITIVE, states(self.dialog))

    def test_the_key_is_asked_twice_and_a_run_that_is_done_ends_the_program(self):
        path = os.path.join(self.directory.name, "brief.txt")
        with open(path, "w") as data:
            data.write("Lieber Jürgen, anbei die Unterlagen.\n" * 20)
        window_to_front("VelmarDialog")
        xdotool("type", "--delay", "20", "brief.txt")
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "geheim")
        self.assertTrue(wait_for(lambda: text_of(children(self.dialog)[2]) == "******" or None))
        self.assertTrue(children(self.dialog)[4].get_action_iface().do_action(0))
        again = wait_for(lambda: find(self.app, "dialog", "Schlüssel bestätigen"))
        self.assertIsNotNone(again, [(role(w), w.get_name()) for w in children(self.app)])
        field = find(again, "password text")
        self.assertEqual((field.get_name(), label_of(field)), ("Schlüssel", "Schlüssel :"))
        self.assertTrue(wait_for(lambda: Atspi.StateType.FOCUSED in states(field) or None))
        said = [n.get_name() for n in children(again) if role(n) == "label"]
        self.assertEqual(said[:2], ["Bitte geben Sie den Schlüssel zur Sicherheit noch einmal ein:", "Schlüssel :"])
        window_to_front("Schlüssel bestätigen")
        xdotool("type", "--delay", "20", "geheim")
        self.assertTrue(wait_for(lambda: text_of(field) == "******" or None))
        self.assertTrue(find(again, "push button", "Ok").get_action_iface().do_action(0))
        self.assertEqual(self.program.process.wait(timeout=30), 0)
        with open(path, encoding="latin-1") as data:
            self.assertNotIn("Lieber", data.read())

    def test_the_file_dialog_reads_as_a_dialog_with_its_lists(self):
        for name in ("beta.txt", "alpha.txt"):
            open(os.path.join(self.directory.name, name), "w").close()
        os.mkdir(os.path.join(self.directory.name, "briefe"))
        self.assertTrue(children(self.dialog)[4].get_action_iface().do_action(0))
        files = wait_for(lambda: find(self.app, "dialog", "Datei Öffnen"))
        self.assertIsNotNone(files)
        lists = [n for n in children(files) if role(n) == "list"]
        self.assertEqual([n.get_name() for n in lists], ["Dateien", "Verzeichnisse"])
        self.assertEqual([i.get_name() for i in children(lists[0])], ["alpha.txt", "beta.txt"])
        self.assertIn("[briefe]", [i.get_name() for i in children(lists[1])])
        self.assertEqual(label_of(find(files, "text")), "Datei&name:".replace("&", ""))
        # Selecting a file by its action puts its name in the dialog's field.
        self.assertTrue(children(lists[0])[1].get_action_iface().do_action(0))
        self.assertTrue(wait_for(lambda: text_of(find(files, "text")) == "beta.txt" or None))
        self.assertTrue(wait_for(lambda: Atspi.StateType.SELECTED in states(children(lists[0])[1]) or None))

    def test_a_list_scrolled_to_its_selected_item_tells_that_its_view_moved(self):
        names = ["datei%03d.txt" % i for i in range(40)]
        for name in names:
            open(os.path.join(self.directory.name, name), "w").close()
        self.assertTrue(children(self.dialog)[4].get_action_iface().do_action(0))
        files = wait_for(lambda: find(self.app, "dialog", "Datei Öffnen"))
        self.assertIsNotNone(files)
        listing = [n for n in children(files) if role(n) == "list"][0]
        self.assertTrue(wait_for(lambda: len(children(listing)) == len(names) or None))
        self.listener.register("object:visible-data-changed")
        try:
            self.assertTrue(children(listing)[-1].get_action_iface().do_action(0))
            moved = wait_for(lambda: [e for e in self.events if e.type == "object:visible-data-changed"
                                      and e.source.get_name() == "Dateien"] or None)
            self.assertTrue(moved, [e.type for e in self.events])
            last, first = children(listing)[-1], children(listing)[0]
            self.assertTrue(wait_for(lambda: Atspi.StateType.SELECTED in states(last) or None))
            self.assertIn(Atspi.StateType.SHOWING, states(last))
            self.assertNotIn(Atspi.StateType.SHOWING, states(first))
        finally:
            self.listener.deregister("object:visible-data-changed")


    def test_the_progress_window_tells_its_share_and_its_cancel_button_stops_the_run(self):
        # Mostly holes: a file that costs nothing to make, big enough that it is still being copied when the test
        # has watched the share grow and presses Abbrechen, however busy the machine (a gigabyte was not).
        path = os.path.join(self.directory.name, "gross.bin")
        start = b"Lieber J\xfcrgen, anbei die Unterlagen.\n" * 100
        with open(path, "wb") as data:
            data.write(start)
            data.truncate(6 << 30)
        window_to_front("VelmarDialog")
        xdotool("type", "--delay", "20", "gross.bin")
        xdotool("key", "Tab")
        xdotool("type", "--delay", "20", "geheim")
        self.assertTrue(wait_for(lambda: text_of(children(self.dialog)[2]) == "******" or None))
        self.assertTrue(children(self.dialog)[4].get_action_iface().do_action(0))
        again = wait_for(lambda: find(self.app, "dialog", "Schlüssel bestätigen"))
        self.assertIsNotNone(again)
        window_to_front("Schlüssel bestätigen")
        xdotool("type", "--delay", "20", "geheim")
        self.assertTrue(wait_for(lambda: text_of(find(again, "password text")) == "******" or None))
        self.listener.register("object:property-change:accessible-value")
        self.assertTrue(find(again, "push button", "Ok").get_action_iface().do_action(0))
        progress = wait_for(lambda: find(self.app, "dialog", "Fortschritt"))
        self.assertIsNotNone(progress, [(role(w), w.get_name()) for w in children(self.app)])
        self.assertIn(Atspi.StateType.MODAL, states(progress))
        bar = find(progress, "progress bar")
        self.assertEqual((bar.get_name(), label_of(bar)), ("gross.bin", "gross.bin"))
        self.assertEqual(bar.get_value_iface().get_maximum_value(), 100)
        # What a screen reader hears as the run goes on: the share growing.
        self.assertTrue(wait_for(lambda: len({e.source.get_value_iface().get_current_value() for e in self.events
                                              if e.type.endswith("accessible-value")}) >= 2 or None))
        cancel = find(progress, "push button", "Abbrechen")
        self.assertIn(Atspi.StateType.FOCUSED, states(cancel))
        self.assertTrue(cancel.get_action_iface().do_action(0))
        self.assertTrue(wait_for(lambda: find(self.app, "dialog", "Fortschritt") is None or None, 30))
        self.listener.deregister("object:property-change:accessible-value")
        with open(path, "rb") as data:
            self.assertEqual(data.read(len(start)), start)
        self.assertEqual(os.path.getsize(path), 6 << 30)


PORTAL_XML = """<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
</interface></node>"""


class FakeSettingsPortal:
    """The desktop's settings portal as GNOME's answers, with settings of the test's own."""

    def __init__(self, settings):
        self.settings = settings
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        info = Gio.DBusNodeInfo.new_for_xml(PORTAL_XML).interfaces[0]
        self.bus.register_object("/org/freedesktop/portal/desktop", info, self.call, None, None)
        self.owner = Gio.bus_own_name_on_connection(self.bus, "org.freedesktop.portal.Desktop",
                                                    Gio.BusNameOwnerFlags.NONE, None, None)
        wait_for(lambda: subprocess.run(["gdbus", "introspect", "--session", "--dest", "org.freedesktop.portal.Desktop",
                                         "--object-path", "/org/freedesktop/portal/desktop"],
                                        capture_output=True).returncode == 0)

    def call(self, connection, sender, path, interface, method, parameters, invocation):
        value = self.settings.get(tuple(parameters.unpack()))
        if value is None:
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "no such setting")
        else:
            invocation.return_value(GLib.Variant("(v)", (value,)))

    def change(self, space, key, value):
        self.settings[(space, key)] = value
        self.bus.emit_signal(None, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                             "SettingChanged", GLib.Variant("(ssv)", (space, key, value)))


def face_colours(title):
    """The colours of a strip of the dialog's face below its buttons, where nothing stands."""
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"],
                            capture_output=True, text=True, timeout=10).stdout.split()[0]
    with tempfile.NamedTemporaryFile(suffix=".png") as shot:
        subprocess.run(["import", "-window", window, shot.name], check=True, timeout=10)
        height = int(subprocess.run(["identify", "-format", "%h", shot.name], capture_output=True, text=True).stdout)
        strip = subprocess.run(["convert", shot.name, "-crop", "36x3+4+%d" % (height - 5), "-depth", "8",
                                "-unique-colors", "txt:-"], capture_output=True, text=True).stdout
    return {word for line in strip.splitlines()[1:] for word in line.split() if word.startswith("#")}


class DesktopContrastTest(unittest.TestCase):
    """The desktop's high-contrast setting, as its settings portal tells it, from the start and as it changes."""

    def test_the_face_follows_the_desktops_contrast(self):
        portal = FakeSettingsPortal({("org.gnome.desktop.a11y.interface", "high-contrast"): GLib.Variant("b", True),
                                     ("org.gnome.desktop.interface", "gtk-theme"): GLib.Variant("s", "Adwaita")})
        with tempfile.TemporaryDirectory() as directory:
            program = Program(PROGRAM, directory)
            try:
                self.assertTrue(wait_for(lambda: face_colours("VelmarDialog") == {"#FFFFFF"} or None),
                                face_colours("VelmarDialog"))
                portal.change("org.gnome.desktop.interface", "gtk-theme", GLib.Variant("s", "HighContrastInverse"))
                self.assertTrue(wait_for(lambda: face_colours("VelmarDialog") == {"#000000"} or None),
                                face_colours("VelmarDialog"))
            finally:
                program.close()


class WithoutScreenReaderTest(unittest.TestCase):
    """Nobody asked: the program stays off the accessibility bus and says nothing."""

    def run_quietly(self, environment):
        with tempfile.TemporaryDirectory() as directory:
            program = Program(PROGRAM, directory, environment)
            self.assertIsNone(program.application(timeout=2.0))
            self.assertEqual(program.close(), "")

    def test_accessibility_not_asked_for(self):
        set_accessibility(False)
        self.run_quietly(None)

    def test_no_session_bus_at_all(self):
        environment = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS",)}
        environment["XDG_RUNTIME_DIR"] = tempfile.gettempdir() + "/no-such-runtime-dir"
        self.run_quietly(environment)


if __name__ == "__main__":
    # libatspi renamed its interface getters; both names work in the versions Debian ships.
    unittest.main(verbosity=2, warnings="ignore")
