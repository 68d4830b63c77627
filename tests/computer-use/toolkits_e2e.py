"""End-to-end: one small real task on an application of each toolkit Debian ships, done only
through dorv-computer-use while the sample application stays active: GTK 4 (gnome-calculator),
Qt 5 (featherpad), GTK 2 with its accessibility bridge (gtk-demo), the browsers (firefox-esr and
chromium on a form page of our own), the applications people spend their day in (LibreOffice Calc
and Writer, a terminal on VTE, evince, a GTK 4 file chooser) and a window without any accessibility (xterm).

In a sway session (scripts/with-sway.sh) the same rows run with every toolkit that can native on
Wayland, GTK 2 and xterm through Xwayland, plus GTK 3 (gtk3-widget-factory, which
factory_e2e.py covers on X11); with two outputs the application is moved to the second.

In a KWin session (scripts/with-kwin.sh) the program is authorised by its installed desktop file,
and the user's window is laid over GTK 3's, whose captures must still show its own pixels; a run
without the desktop file ends every capture and input in the permission request."""

import os
import tempfile
import unittest

import desktop
from screenshot_e2e import read_png

if desktop.SESSION == "kwin":
    import kwin_session

class Behind(desktop.TestCase):
    """One application started behind the active sample application."""

    argv = None
    # In KWin, the user's window laid over the application's.
    covered = False

    @classmethod
    def command(cls, temp):
        """The application's command line; temp is a private directory it may keep files in."""
        return cls.argv

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="toolkits-e2e-")
        cls.app = desktop.start(cls.command(cls.temp.name), timeout=60)
        cls.front = desktop.start_sample_app()
        if desktop.SESSION == "sway" and len(desktop.sway_outputs()) > 1:
            desktop.move_to_output(cls.app.window, desktop.sway_outputs()[-1])
        if desktop.SESSION == "kwin":
            (cover if cls.covered else side_by_side)(cls.app.window, cls.front.window)
        desktop.wait_settled(cls.app.window)

    @classmethod
    def tearDownClass(cls):
        cls.front.stop()
        cls.app.stop()
        cls.temp.cleanup()

    def setUp(self):
        desktop.activate(self.front.window)

    def shot(self):
        # GTK 4 opening a menu in the background was busy past the program's limit on a loaded
        # machine (GNOME Shell, sway), which the program says, asking to try again in a moment:
        # the row does.
        def answered():
            result = desktop.run("screenshot", str(self.app.pid), "--out", os.path.join(self.temp.name, "w.png"))
            busy = result.status != 0 and "too slow" in (result.json or {}).get("error", "")
            return None if busy else result
        result = desktop.wait_until(answered, 10, interval=1, what="the application to answer")
        self.assertEqual((result.status, result.stderr), (0, ""), result)
        self.assertEqual(result.json["window"], self.app.window)
        return result.json

    def lines(self):
        return [desktop.Line(text) for text in self.shot()["elements"]]

    def line(self, role, label):
        # The toolkit joins the accessibility bus a moment after its window maps.
        return desktop.wait_until(
            lambda: next((l for l in self.lines() if l.role == role and l.label == label), None), 20,
            what=f"{role} {label!r}")

    def act(self, *args):
        """A command on the application; the sample application stays active throughout."""
        with desktop.ActiveWindowSpy() as spy:
            result = self.run_ok(args[0], str(self.app.pid), *args[1:])
        self.assertEqual(desktop.active_window(), self.front.window)
        self.assertEqual([w for w in spy.activated if w != self.front.window], [])
        self.assertNotIn("stoleFocus", result)
        return result

    def act_either(self, *args):
        """A command on the application that may make its window active for a moment: then it
        says so, and the sample application is active again afterwards."""
        with desktop.ActiveWindowSpy() as spy:
            result = self.run_ok(args[0], str(self.app.pid), *args[1:])
        self.assertEqual(desktop.active_window(), self.front.window)
        stolen = any(w != self.front.window for w in spy.activated)
        self.assertEqual(result.get("stoleFocus", False), stolen, (result, spy.activated))
        return result

    def act_for_real(self, *args):
        """A command whose input the toolkit takes only for real: the application's window is made
        active for it, and the sample application's given back."""
        result = self.run_ok(args[0], str(self.app.pid), *args[1:])
        self.assertIs(result["stoleFocus"], True)
        desktop.wait_until(lambda: desktop.active_window() == self.front.window, 5, what="the user's window back")
        return result


def cover(window, front):
    """Lays the front window over the window, at its size as far as the front one can take it
    (KWin places them side by side)."""
    frame = desktop.window_facts(window)["frame"]
    kwin_session.place(front, frame)
    desktop.wait_until(lambda: desktop.window_facts(front)["frame"][:2] == frame[:2], 5, what="the window covered")


def side_by_side(window, front):
    """Puts the window at the screen's left and the front window right of it (KWin centres both)."""
    frame = desktop.window_facts(window)["frame"]
    kwin_session.place(window, [0, 0, *frame[2:]])
    kwin_session.place(front, [frame[2], 0, *desktop.window_facts(front)["frame"][2:]])
    desktop.wait_until(lambda: desktop.window_facts(front)["frame"][0] == frame[2], 5, what="the windows apart")


@unittest.skipUnless(desktop.SESSION in ("sway", "kwin"), "factory_e2e.py acts on the factory on X11")
class Gtk3Factory(Behind):
    argv = [desktop.WIDGET_FACTORY]
    covered = True

    def value_of(self, index, value):
        seen = []

        def shown():
            seen[:] = [l.value for l in self.lines() if l.index == index]
            return seen == [value]
        try:
            desktop.wait_until(shown, 10, what=f"{value!r} in element {index}")
        except TimeoutError:
            self.fail(f"element {index} shows {seen!r}, not {value!r}")

    def test_a_page_is_switched_and_an_entry_typed_into_by_keys_and_cleared(self):
        listed = self.run_ok("windows", str(self.app.pid))["windows"]
        self.assertEqual([w["id"] for w in listed], [self.app.window])
        # The colour button's swatch is the one blue widget of the page: where its line says.
        shot = self.shot()
        image = read_png(shot["png"])
        self.assertEqual([image.width, image.height], listed[0]["frame"][2:])
        swatches = [desktop.Line(t) for t in shot["elements"]]
        swatches = [l for l in swatches if l.role == "Button" and l.label == "" and 0 <= l.x < image.width
                    and 0 <= l.y < image.height and image.pixel(l.x, l.y)[2] > image.pixel(l.x, l.y)[0] + 60]
        self.assertEqual(len(swatches), 1, shot["elements"])
        self.assertEqual(self.act("click", "--index", str(self.line("RadioButton", "Page 2").index))["via"],
                         "AXPress")
        desktop.wait_until(lambda: all(l.label != "Click icon to change mode" for l in self.lines()), 10,
                           what="page 2")
        self.assertEqual(self.act("click", "--index", str(self.line("RadioButton", "Page 1").index))["via"],
                         "AXPress")
        entry = self.line("TextField", "Click icon to change mode")
        self.assertEqual(self.act_either("type", "--index", str(entry.index), "--text", "héllo")["via"],
                         "AXSelectedText")
        self.value_of(entry.index, "héllo")
        # Keys go to the entry that has the application's focus now, characters off any layout too.
        self.act_either("key", "ctrl+a")
        self.act_either("key", "backspace")
        self.value_of(entry.index, None)
        text = "Héllo wörld ✓ 日本"
        self.assertEqual(self.act_either("type", "--text", text, "--keys")["via"], "key events")
        self.value_of(entry.index, text)


class StartsOnceRead:
    """A row whose application is busy for seconds after its window shows (GTK in GNOME Shell on a
    loaded machine joins the accessibility bus late, LibreOffice goes on loading): the row starts
    once the program reads its window."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        out = os.path.join(cls.temp.name, "joined.png")
        desktop.wait_until(lambda: desktop.run("screenshot", str(cls.app.pid), "--out", out).status == 0, 30,
                           interval=0.5, what="the application's accessible window")


# GNOME Shell sessions (scripts/with-gnome.sh): the GTK 3 row runs there too, and without the
# program's extension every command ends in the permission request.

@unittest.skipUnless(desktop.SESSION == "gnome", "a GNOME Shell session's own row")
class GnomeGtk3Factory(StartsOnceRead, Gtk3Factory):
    __unittest_skip__ = False  # Gtk3Factory's own row is sway's


@unittest.skipUnless(desktop.SESSION == "gnome", "a GNOME Shell session's own row")
class GnomeExtensionOff(desktop.TestCase):
    """The shell runs without the program's extension enabled: the run asks the host for its setup
    panel and names the step, for the listings as for the commands that act."""

    def test_every_command_ends_in_the_permission_request_that_names_the_step(self):
        request = os.path.join(os.environ["HOME"], ".dorv", "computer-use", "needs-permission")
        with desktop.start_sample_app() as app:
            for words in (["apps"], ["windows", str(app.pid)], ["screenshot", str(app.pid)],
                          ["click", str(app.pid), "--at", "10,10"]):
                if os.path.exists(request):
                    os.remove(request)
                result = desktop.run(*words)
                self.assertEqual((result.status, result.stderr), (1, ""), result)
                self.assertIs(result.json["ok"], False, result)
                self.assertIn("through Dorv's GNOME Shell extension, which is turned off", result.json["error"])
                self.assertIn('enable "Dorv computer use" in GNOME\'s Extensions app', result.json["error"])
                self.assertTrue(os.path.exists(request), words)


class Gtk4Calculator(Behind):
    argv = ["gnome-calculator"]

    def display(self, number):
        """Waits for the number in the calculator's display, which is unnamed: its text labels it."""
        desktop.wait_until(lambda: any(l.role == "TextArea" and number in (l.label, l.value) for l in self.lines()),
                           10, what=f"{number} in the display")

    def test_adding_two_numbers_shows_the_sum(self):
        equals = self.line("Button", "=")
        # GTK 4 names a button by its label twice, and an unlabelled object by its class: each
        # button reads as in GTK 3, its label once, and no name is a class name.
        lines = self.lines()
        self.assertEqual([l.label for l in lines if l.label in ("7", "7 7")], ["7"])
        self.assertEqual([l.label for l in lines if l.label.startswith(("Gtk", "Adw"))], [])
        # A menu button is the button inside it, listed once, which opens its menu in the background.
        self.assertEqual([l.label for l in lines if l.label == "Primary menu"], ["Primary menu"])
        # GTK 4 reports positions inside its window only: they must still land on the button.
        image = read_png(self.shot()["png"])
        r, g, b, _ = image.pixel(equals.x, equals.y)
        self.assertTrue(r > 180 and g < 170 and b < 100, (r, g, b))  # the orange "="
        for label in ("7", "+", "3", "="):
            self.assertEqual(self.act("click", "--index", str(self.line("Button", label).index))["via"], "AXPress")
        self.display("10")
        # The history's labels, which GTK 4 answers with nothing when asked for "all" their text.
        self.assertIn("7+3", self.shot()["text"])
        # GTK 4 ignores synthetic keys.
        self.act_for_real("type", "--text", "*4", "--keys")
        self.act_for_real("key", "Return")
        self.display("40")
        # The button at a point is found in GTK 4's own coordinates (its window's, in its own
        # points at a scale) and pressed in the background.
        seven = self.line("Button", "7")
        self.assertEqual(self.act("click", "--at", f"{seven.x},{seven.y}")["via"], "AXPress")
        self.display("7")
        mode = self.line("Button", "Basic")
        self.assertEqual(self.act("click", "--index", str(mode.index))["via"], "AXPress")
        self.line("MenuItem", "Advanced")


class QtFeatherPad(Behind):
    argv = ["env", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "featherpad"]

    def test_closed_menus_are_not_listed_typing_reaches_the_editor_and_qt_actions_press(self):
        self.line("MenuItem", "File")
        labels = {(l.role, l.label) for l in self.lines()}
        self.assertNotIn(("MenuItem", "New"), labels)  # an item of the closed File menu
        editor = self.line("TextArea", "")
        self.act("type", "--index", str(editor.index), "--text", "hello qt")
        # The unnamed editor is labelled by its text.
        self.line("TextArea", "hello qt")
        # Qt names its actions "Toggle", "Press": they are presses, not clicks at a point.
        box = self.line("CheckBox", "Match Case (F5)")
        self.assertEqual(self.act("click", "--index", str(box.index))["via"], "AXPress")


@unittest.skipUnless(desktop.SESSION == "gnome", "a GNOME Shell session's own row")
class GnomeGtk4Calculator(StartsOnceRead, Gtk4Calculator):
    pass


class Gtk2Demo(Behind):
    argv = ["env", "GTK_MODULES=gail:atk-bridge", "gtk-demo"]

    def test_the_demo_list_is_read_and_a_row_is_selected(self):
        # GTK 2's bridge answers collection matches with null entries for many of these cells.
        builder = self.line("Cell", "Builder")
        self.assertEqual(self.act("click", "--index", str(builder.index))["via"], "AXSelected")
        self.line("Cell", "Builder")


FORM_PAGE = "file://" + os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "form.html")


class BrowserTask:
    """The form page of fixtures/form.html, which writes what happened into its status paragraph
    and has 600 links below the form; mixed into a Behind case per browser."""

    name = None  # what a person calls the browser
    switched_on = False  # started without accessibility: the first command switches it on

    def status(self, text):
        desktop.wait_until(lambda: text in self.shot()["text"], 10, what=f"{text!r} in the page")

    def test_the_form_is_filled_in_and_sent(self):
        listed = self.run_ok("windows", self.name)
        self.assertEqual(listed["windows"][0]["id"], self.app.window)
        if self.switched_on:
            # The run that switches the browser on, behind the user's window, waits for its page.
            with desktop.ActiveWindowSpy() as spy:
                first = self.shot()
            self.assertIn("Nothing happened yet.", first["text"])
            self.assertEqual([w for w in spy.activated if w != self.front.window], [])
        send = self.line("Button", "Send order")
        shot = self.shot()
        self.assertIn("Nothing happened yet.", shot["text"])
        # Of the links, those on the screen are listed, in the page's order.
        links = [desktop.Line(text).label for text in shot["elements"] if desktop.Line(text).role == "Link"]
        self.assertEqual(links[:3], ["Link 1", "Link 2", "Link 3"], shot["elements"])
        self.assertNotIn("Link 600", links)
        r, g, b, _ = read_png(shot["png"]).pixel(send.x, send.y)
        self.assertTrue(r > 200 and 90 < g < 170 and b < 60, (r, g, b))  # the orange button
        self.assertEqual(self.act("click", "--index", str(self.line("CheckBox", "Gift wrap").index))["via"],
                         "AXPress")
        self.status("Gift wrap on")
        # Focusing a page's field activates the browser's window; the text goes as keys.
        self.act_for_real("type", "--index", str(self.line("TextField", "Name").index), "--text", "ada")
        desktop.wait_until(lambda: any(l.role == "TextField" and l.value == "ada" for l in self.lines()), 10,
                           what="the typed name")
        # The page's keys come only for real.
        self.act_for_real("key", "ctrl+u")
        self.status("Upper case: ADA")
        # The page's elements are numbered afresh by each run: the button is looked up again.
        sent = self.act("click", "--index", str(self.line("Button", "Send order").index))
        self.assertEqual(sent["via"], "AXPress")
        self.assertIn("Send order", sent["clicked"])
        self.status("Sent for ADA with gift wrap")


class Firefox(BrowserTask, Behind):
    name = "firefox"
    switched_on = True

    @classmethod
    def command(cls, temp):
        # No first-run pages, no preloaded new tab, nothing asked of the user.
        with open(os.path.join(temp, "user.js"), "w") as prefs:
            for pref in ("browser.shell.checkDefaultBrowser", "browser.aboutwelcome.enabled",
                         "datareporting.policy.dataSubmissionEnabled", "toolkit.telemetry.reportingpolicy.firstRun",
                         "browser.newtab.preload", "app.update.enabled"):
                prefs.write(f'user_pref("{pref}", false);\n')
            prefs.write('user_pref("browser.startup.homepage_override.mstone", "ignore");\n')
        # Started without accessibility, as most users have it: Firefox joins the accessibility
        # bus when the session's switch is turned on while it runs (and a window of it gains the
        # focus, which the switching tells it of without moving the focus).
        return ["firefox-esr", "--no-remote", "--new-instance", "--profile", temp, FORM_PAGE]


@unittest.skipUnless(desktop.SESSION in ("sway", "kwin", "gnome"), "Firefox switched on while it runs covers the others")
class FirefoxStartedAccessible(Firefox):
    """Firefox native on Wayland, switched on while it runs, joins the accessibility bus in KWin
    only once a window of it gains the focus, which nothing tells it without moving the focus, and
    in sway and GNOME Shell exposes its page late or not at all: started with accessibility on, as
    where a screen reader runs."""

    switched_on = False

    @classmethod
    def command(cls, temp):
        return ["env", "GNOME_ACCESSIBILITY=1", *super().command(temp)]


class Chromium(BrowserTask, Behind):
    name = "chromium"

    @classmethod
    def command(cls, temp):
        # Chromium reads the session's switch only at start and builds its tree only when forced.
        return ["env", "ACCESSIBILITY_ENABLED=1", "chromium", "--force-renderer-accessibility",
                "--user-data-dir=" + temp, "--no-first-run", "--no-default-browser-check", "--test-type",
                "--no-sandbox", "--disable-gpu", "--password-store=basic", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", FORM_PAGE]


class LibreOfficeCalc(StartsOnceRead, Behind):
    @classmethod
    def command(cls, temp):
        return desktop.libreoffice_command("calc", os.path.join(temp, "profile"))

    def cell(self, name):
        return self.line("Cell", name)

    def test_the_cells_on_screen_are_listed_and_take_keys_and_clicks(self):
        # The sheet reports two billion cells: only those on screen are listed, its toolbars too.
        lines = self.lines()
        labels = {(l.role, l.label) for l in lines}
        self.assertIn(("Cell", "A1"), labels)
        self.assertIn(("CheckBox", "Bold"), labels)
        self.assertNotIn(("Cell", "A1000"), labels)
        # Typing by index and clicking at a point, in the background; a cell reads as what it
        # shows, so a sum typed as a formula reads as the sum.
        self.assertEqual(self.act("type", "--index", str(self.cell("A1").index), "--text", "40")["via"], "key events")
        self.act_either("key", "Return")
        for name, text in (("A2", "2"), ("A3", "=A1+A2")):
            self.act("type", "--index", str(self.cell(name).index), "--text", text)
            self.act_either("key", "Return")
        desktop.wait_until(lambda: self.cell("A3").value == "42", 10, what="the sum in A3")
        b2 = self.cell("B2")
        self.act("click", "--at", f"{b2.x},{b2.y}")


def font_weight(pid, word):
    """The font weight LibreOffice's document reports, through AT-SPI, at the word's first letter;
    none while no paragraph holds the word."""
    import pyatspi

    def paragraphs(node, depth=0):
        if node.getRoleName() == "paragraph":
            yield node
        elif depth < 16:
            for i in range(min(node.childCount, 100)):
                child = node.getChildAtIndex(i)
                if child is not None:
                    yield from paragraphs(child, depth + 1)
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for paragraph in paragraphs(app):
            text = paragraph.queryText()
            at = text.getText(0, -1).find(word)
            if at >= 0:
                attributes = dict(a.split(":", 1) for a in text.getAttributeRun(at, False)[0])
                return int(attributes.get("weight", "400"))
    return None


class LibreOfficeWriter(StartsOnceRead, Behind):
    @classmethod
    def command(cls, temp):
        return desktop.libreoffice_command("writer", os.path.join(temp, "profile"))

    def test_a_word_is_made_bold_by_the_toolbar_buttons_listed_point(self):
        body = desktop.wait_until(lambda: next((l for l in self.lines() if l.role == "TextArea"), None), 20,
                                  what="the document's body")
        self.act_either("type", "--index", str(body.index), "--text", "zebra")
        desktop.wait_until(lambda: font_weight(self.app.pid, "zebra"), 10, what="the word in the document")
        self.act_either("key", "ctrl+a")
        # LibreOffice counts its toolbars' positions from the top of the window's content, under
        # which GTK's menu bar sits, and its native fields from where they show: both are listed in
        # the one row they are drawn in.
        bold = self.line("CheckBox", "Bold")
        style = self.line("TextField", "Default Paragraph Style")
        self.assertEqual(bold.y, style.y)
        clicked = self.act("click", "--at", f"{bold.x},{bold.y}")
        self.assertEqual(clicked["via"], "AXPress")
        self.assertIn("Bold", clicked["clicked"])
        desktop.wait_until(lambda: font_weight(self.app.pid, "zebra") >= 600, 10, what="the word in bold")
        # A dialog of its own in front of its document keeps the application's name and entry.
        self.act_either("click", "--index", str(self.line("CheckBox", "Hyperlink").index))
        desktop.wait_until(lambda: len(self.run_ok("windows", str(self.app.pid))["windows"]) > 1, 10,
                           what="the Hyperlink dialog")
        listed = self.run_ok("windows", "LibreOffice Writer")["windows"]
        self.assertIn("Hyperlink", " ".join(w["title"] for w in listed))
        apps = [a for a in self.run_ok("apps")["apps"] if a["pid"] == self.app.pid]
        self.assertEqual([(a["name"], a["bundleId"]) for a in apps], [("LibreOffice Writer", "libreoffice-writer")])


class XfceTerminal(Behind):
    argv = ["xfce4-terminal", "--disable-server", "--title", "terminal"]

    def test_a_command_is_typed_into_the_terminal_and_its_output_read_back(self):
        # Focusing the terminal's text area brings its window to the front, which is said and
        # undone; keys then go to it in the background.
        terminal = self.line("TextArea", "Terminal")
        self.act_for_real("type", "--index", str(terminal.index), "--text", "echo hello-$((6*7))")
        self.act("key", "Return")
        desktop.wait_until(lambda: "hello-42" in self.shot()["text"], 10, what="the command's output line")


class Evince(Behind):
    @classmethod
    def command(cls, temp):
        text = os.path.join(temp, "report.txt")
        with open(text, "w") as f:
            f.write("Quarterly report\nThe zebra crossing is yellow.\n")
        return ["evince", desktop.pdf_of(text, os.path.join(temp, "profile"))]

    def test_the_page_text_is_read_in_order(self):
        texts = desktop.wait_until(lambda: (lambda t: t if "The zebra crossing is yellow." in t else None)(
            self.shot()["text"]), 20, what="the page's words")
        self.assertLess(texts.index("Quarterly report"), texts.index("The zebra crossing is yellow."))


SAVE_AS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "gtk4-save-as", "save_as.py")


class Gtk4SaveAs(Behind):
    """GTK 4's file chooser whose top object has the role filler."""

    @classmethod
    def command(cls, temp):
        return ["/usr/bin/python3", SAVE_AS, os.path.join(temp, "answer"), temp]

    def test_the_dialog_is_filled_in_and_confirmed(self):
        dialog = desktop.wait_until(
            lambda: next((w for w in self.run_ok("windows", str(self.app.pid))["windows"] if w["title"] == "Save As"),
                         None), 10, what="the Save As window")
        window = ["--window", str(dialog["id"])]

        def lines():
            return [desktop.Line(t) for t in self.run_ok("screenshot", str(self.app.pid), *window, "--out",
                                                         os.path.join(self.temp.name, "d.png"))["elements"]]

        def find(role, label):
            return desktop.wait_until(lambda: next((l for l in lines() if (l.role, l.label) == (role, label)), None),
                                      20, what=f"{role} {label!r} in {[(l.role, l.label) for l in lines()]}")

        name = find("TextField", "Name:")
        self.assertIsNotNone(find("Button", "Cancel"))
        self.act("type", *window, "--index", str(name.index), "--text", "note.txt")
        self.act("click", *window, "--index", str(find("Button", "Save").index))
        answer = os.path.join(self.temp.name, "answer")
        desktop.wait_until(lambda: os.path.exists(answer) and open(answer).read().strip(), 10, what="the answer")
        with open(answer) as f:
            self.assertEqual(f.read().strip(), os.path.join(self.temp.name, "note.txt"))


class WithoutAccessibility(Behind):
    argv = ["xterm", "-title", "plain terminal"]

    def test_the_window_is_captured_and_takes_events(self):
        listed = self.run_ok("windows", str(self.app.pid))["windows"]
        self.assertEqual([w["title"] for w in listed], ["plain terminal"])
        shot = self.shot()
        self.assertEqual((shot["elements"], shot["text"], shot["title"]), ([], [], "plain terminal"))
        image = read_png(shot["png"])
        self.assertEqual([image.width, image.height], listed[0]["frame"][2:])
        # xterm ignores synthetic events: keys and pointer go for real to its window only (through
        # Xwayland the pointer's events reach it without the focus).
        out = os.path.join(self.temp.name, "typed.txt")
        self.act_either("click", "--at", "40,40")
        self.act_either("drag", "--from", "20,30", "--to", "120,30")
        self.act_for_real("type", "--text", f"echo typed > {out}")
        self.act_for_real("key", "Return")
        desktop.wait_until(lambda: os.path.exists(out) and open(out).read() == "typed\n", 10, what="the command's output")


@unittest.skipUnless(desktop.SESSION == "kwin" and not os.path.exists(
    os.path.expanduser("~/.local/share/applications/dorv-computer-use.desktop")), "KWin without the desktop file")
class KWinUnauthorised(Behind):
    """KWin refuses capture and input to a program no installed desktop file names."""

    argv = [desktop.WIDGET_FACTORY]

    def test_capture_and_input_end_in_the_permission_request(self):
        request = os.path.expanduser("~/.dorv/computer-use/needs-permission")
        self.assertEqual([w["id"] for w in self.run_ok("windows", str(self.app.pid))["windows"]], [self.app.window])
        step = (" only once Dorv's desktop file is installed. Dorv is opening its setup panel; tell the user to run "
                "Dorv's install step there, which puts that file in place, then try again.")
        for args, what in ((("screenshot", "--out", os.path.join(self.temp.name, "w.png")), "capture windows"),
                           (("key", "ctrl+a"), "send keys and clicks"),
                           (("click", "--at", "20,20"), "send keys and clicks")):
            with self.subTest(command=args[0]):
                if os.path.exists(request):
                    os.unlink(request)
                result = desktop.run(args[0], str(self.app.pid), *args[1:])
                self.assertEqual((result.status, result.json["error"], result.stderr),
                                 (1, "KDE Plasma lets Dorv " + what + step, ""))
                self.assertTrue(os.path.exists(request))
        self.assertEqual(desktop.active_window(), self.front.window)


if __name__ == "__main__":
    unittest.main()
