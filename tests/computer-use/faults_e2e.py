"""End-to-end under faults: peers that stop answering, runs killed or run side by side, a
display that dies, hostile activity files, a very large window and a window manager that is
late. Each case checks what the user would: one JSON object and its exit status, the keyboard
map, the text that arrived, and which window is active."""

import json
import os
import pwd
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest

import desktop

# Characters no key of the default map types: each one borrows a spare keycode.
UNMAPPED = "€Ωπ≈ж"


def keyboard_map(display=None):
    """The server's whole keyboard description (keycodes to keysyms and modifiers)."""
    return subprocess.run(["xkbcomp", "-xkb", display or os.environ["DISPLAY"], "-"],
                          capture_output=True, timeout=10, check=True).stdout


def start_run(*args, env=None, cwd=None):
    """Starts dorv-computer-use without waiting; finish() gives its Result."""
    program = os.path.abspath(desktop.COMPUTER_USE)
    return subprocess.Popen([program, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=env, cwd=cwd)


def raw(data):
    """A command-line argument of exactly these bytes, UTF-8 or not."""
    return os.fsdecode(data)


def live_loops(home):
    """Process ids of the live loops whose HOME is home (a loop that ended is none)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = f.read().split(b"\0")[:-1]
            with open(f"/proc/{entry}/environ", "rb") as f:
                env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        except OSError:
            continue
        if argv[1:] == [b"live"] and argv[0].endswith(b"dorv-computer-use") and env.get(b"HOME") == os.fsencode(home):
            found.append(int(entry))
    return found


def stop_live_loops(home):
    """Ends the live loops of that HOME and waits until they are gone."""
    for pid in live_loops(home):
        os.kill(pid, signal.SIGTERM)
    desktop.wait_until(lambda: not live_loops(home), 10, what="the live loops' end")


def finish(process, timeout=120):
    with process:
        out, err = process.communicate(timeout=timeout)
    return desktop.Result(process.returncode, out.decode("utf-8"), err.decode("utf-8", "replace"))


def children(pid):
    """Process ids whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    return found


def session_bus_owner(name):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                          "org.freedesktop.DBus.GetConnectionUnixProcessID", f"string:{name}"],
                         capture_output=True, text=True, timeout=10).stdout
    return int(out.split()[-1])


def openbox_pid():
    out = subprocess.run(["pgrep", "-x", "openbox"], capture_output=True, text=True).stdout.split()
    # Other desktops may run on this machine: ours is the one in our session, on our display.
    for pid in map(int, out):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if b"=" in v)
        except OSError:
            continue
        if env.get(b"DISPLAY") == os.environ["DISPLAY"].encode():
            return pid
    raise RuntimeError("no openbox on this display")


class Stopped:
    """A process stopped (SIGSTOP) while the with-block runs."""

    def __init__(self, pid):
        self.pid = pid

    def __enter__(self):
        os.kill(self.pid, signal.SIGSTOP)
        return self

    def __exit__(self, *exc):
        os.kill(self.pid, signal.SIGCONT)


class Late:
    """A window manager that is late: stopped 300 ms at a time, running 20 ms in between."""

    def __init__(self, pid):
        self.pid, self.done = pid, threading.Event()

    def _stutter(self):
        while not self.done.is_set():
            os.kill(self.pid, signal.SIGSTOP)
            self.done.wait(0.3)
            os.kill(self.pid, signal.SIGCONT)
            time.sleep(0.02)

    def __enter__(self):
        self.thread = threading.Thread(target=self._stutter)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        os.kill(self.pid, signal.SIGCONT)


class Case(desktop.TestCase):
    def assert_one_object(self, result, status=None):
        """Exactly one JSON object on standard output, nothing on standard error, and the exit
        status its "ok" says (and status when given)."""
        self.assertIsNotNone(result.json, result)
        self.assertEqual(result.stdout.count("\n"), result.stdout.rstrip("\n").count("\n") + 1, result)
        self.assertEqual(result.stderr, "")
        self.assertEqual(result.status, 0 if result.json["ok"] else 1, result)
        if status is not None:
            self.assertEqual(result.status, status, result)
        return result.json

    def watch_active(self, window, seconds=1.0):
        """The active window stays `window` for a second: a late activation shows too."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.assertEqual(desktop.active_window(), window)
            time.sleep(0.05)


class SampleApps(Case):
    """Sample applications behind gtk3-widget-factory, the user's front window."""
    samples = 1

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="faults-e2e-")
        cls.apps = [desktop.start_sample_app(title=f"Dorv Fault {i}", log=True) for i in range(cls.samples)]
        cls.front = desktop.start_widget_factory()
        desktop.activate(cls.front.window)
        for app in cls.apps:
            desktop.wait_settled(app.window)

    @classmethod
    def tearDownClass(cls):
        cls.front.stop()
        for app in cls.apps:
            app.stop()
        cls.temp.cleanup()

    def setUp(self):
        desktop.activate(self.front.window)

    def element(self, app, role):
        shot = self.run_ok("screenshot", str(app.pid), "--out", os.path.join(self.temp.name, "shot.png"))
        return next(desktop.Line(e) for e in shot["elements"] if desktop.Line(e).role == role)

    def entry_text(self, app):
        changes = [e for e in app.log.events() if e["event"] == "text-changed" and e.get("widget") == "entry"]
        return changes[-1]["text"] if changes else ""


class HungPeers(SampleApps):
    def test_a_stopped_accessibility_bus_ends_every_run_with_its_answer(self):
        launcher = session_bus_owner("org.a11y.Bus")
        bus = children(launcher)
        self.assertTrue(bus, "the accessibility bus daemon")
        pid = str(self.apps[0].pid)
        with Stopped(bus[0]):
            for args in (("apps",), ("screenshot", pid), ("click", pid, "--at", "5,5"), ("key", pid, "escape")):
                with self.subTest(args=args):
                    answer = self.assert_one_object(desktop.run(*args, timeout=120))
                    if not answer["ok"]:
                        self.assertIn("accessibility bus", answer["error"])
        self.watch_active(self.front.window)

    def test_a_display_that_never_answers(self):
        # Xlib tries the abstract socket of a display first: one that accepts and never speaks.
        number = 900 + os.getpid() % 90
        silent = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        silent.bind(f"\0/tmp/.X11-unix/X{number}")
        silent.listen(16)
        self.addCleanup(silent.close)
        env = dict(os.environ, DISPLAY=f":{number}")
        usage = finish(start_run("help", env=env))
        self.assertEqual((usage.status, usage.stderr), (0, ""))
        self.assertIn("dorv-computer-use", usage.stdout)
        for args in (("apps",), ("screenshot", "1"), ("click", "1", "--at", "5,5")):
            with self.subTest(args=args):
                answer = self.assert_one_object(finish(start_run(*args, env=env)), status=1)
                self.assertIn("display", answer["error"])
                self.assertNotIn("accessibility bus", answer["error"])


class Keyboard(SampleApps):
    samples = 4

    def test_a_killed_type_leaves_the_keyboard_map_as_it_was(self):
        app = self.apps[0]
        index = self.element(app, "TextField").index
        before = keyboard_map()
        run = start_run("type", str(app.pid), "--index", str(index), "--text", UNMAPPED * 40, "--keys")
        desktop.wait_until(lambda: "€" in self.entry_text(app), 20, what="the first borrowed character")
        run.kill()
        run.wait()
        # The next run that types gives back what the killed one had borrowed.
        self.run_ok("type", str(app.pid), "--index", str(index), "--text", "€", "--keys")
        self.assertEqual(keyboard_map(), before)
        # Stopped by a signal: the key is given back at once, with the run's answer, and the front
        # window too (a killed run cannot give it back: the user makes it active again).
        desktop.activate(self.front.window)
        run = start_run("type", str(app.pid), "--index", str(index), "--text", UNMAPPED * 40, "--keys")
        desktop.wait_until(lambda: self.entry_text(app).endswith("€Ω"), 20, what="typing")
        run.send_signal(signal.SIGTERM)
        stopped = self.assert_one_object(finish(run), status=1)
        self.assertIs(stopped.get("stoleFocus"), True, stopped)
        self.assertEqual(keyboard_map(), before)
        self.watch_active(self.front.window)

    def test_concurrent_type_runs_each_type_their_own_text(self):
        before = keyboard_map()
        texts = ["€Ω1", "πж2", "≈€3", "жπΩ4"]
        targets = [(app, self.element(app, "TextField").index) for app in self.apps]
        runs = [start_run("type", str(app.pid), "--index", str(index), "--text", text * 3, "--keys")
                for (app, index), text in zip(targets, texts)]
        for run, text in zip(runs, texts):
            answer = self.assert_one_object(finish(run), status=0)
            self.assertEqual(answer["typed"], text * 3)
        # Focusing an entry selects what it holds, so each ends up holding exactly its run's text.
        for (app, _), text in zip(targets, texts):
            desktop.wait_until(lambda: self.entry_text(app) == text * 3, 10,
                               what=f"{text * 3} in {app.pid}: {self.entry_text(app)!r}")
        self.assertEqual(keyboard_map(), before)


class Clicks(SampleApps):
    def test_two_concurrent_clicks_on_one_point_are_two_single_clicks(self):
        app = self.apps[0]
        button = self.element(app, "Button")
        presses = len(app.log.events())
        runs = [start_run("click", str(app.pid), "--at", f"{button.x},{button.y}") for _ in range(2)]
        for run in runs:
            self.assert_one_object(finish(run), status=0)
        kinds = lambda: [e["event"] for e in app.log.events()[presses:] if e["event"].endswith("-press")]
        desktop.wait_until(lambda: len(kinds()) >= 2, 10, what="two presses")
        time.sleep(0.5)
        self.assertEqual(kinds(), ["button-press", "button-press"])
        self.watch_active(self.front.window)


class LostDisplay(Case):
    def test_an_x_server_killed_mid_run(self):
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                                  pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        with os.fdopen(read) as f:
            env = dict(os.environ, DISPLAY=":" + f.readline().strip())
        started = [subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                   for argv in (["openbox", "--sm-disable"], [desktop.SAMPLE_APP, "--title", "Doomed"])]
        for process in started:
            self.addCleanup(process.wait)
            self.addCleanup(process.kill)
        app = started[1]
        desktop.wait_until(lambda: (finish(start_run("windows", str(app.pid), env=env)).json or {}).get("windows"),
                           20, interval=0.3, what="the sample's window on the private server")
        run = start_run("type", str(app.pid), "--text", "a" * 2000, "--keys", env=env)
        time.sleep(1.5)
        server.kill()
        answer = self.assert_one_object(finish(run), status=1)
        self.assertIn("display", answer["error"])


class HostileFiles(SampleApps):
    def test_activity_files_that_are_deep_endless_blocking_or_from_the_future(self):
        app = self.apps[0]
        home = os.path.expanduser("~/.dorv/computer-use")
        windows = os.path.join(home, "windows.json")
        self.run_ok("key", str(app.pid), "escape")

        def plant(kind):
            if os.path.lexists(windows):
                os.remove(windows)
            if kind == "deep":
                with open(windows, "w") as f:
                    f.write("[" * 100_000 + "]" * 100_000)
            elif kind == "fifo":
                os.mkfifo(windows)
            elif kind == "endless":
                os.symlink("/dev/zero", windows)
            elif kind == "future":
                entry = {"pid": app.pid, "windowId": 77, "app": "x", "title": "", "action": "key",
                         "at": (time.time() + 86_400) * 1000, "ancestors": [], "width": 10, "height": 10}
                with open(windows, "w") as f:
                    json.dump({"77": entry}, f)

        for kind in ("deep", "fifo", "endless", "future"):
            with self.subTest(kind=kind):
                plant(kind)
                for _ in range(2):  # and the run after it
                    self.assert_one_object(desktop.run("key", str(app.pid), "escape"), status=0)
                with open(windows) as f:
                    self.assertEqual(list(json.load(f)), [str(app.window)])
        self.watch_active(self.front.window)


class HostileCallers(SampleApps):
    """Careless and hostile callers: text that is not UTF-8 or types nothing, a home that is
    empty, relative or another user's, an activity folder open to others or replaced by links, an
    --out naming the live loop's lock or a long name, temporary files of killed runs, a result
    nobody can read, a live loop stopped by a signal."""

    @property
    def folder(self):
        return os.path.join(os.environ["HOME"], ".dorv", "computer-use")

    def test_text_that_is_not_utf8_or_types_nothing(self):
        app = self.apps[0]
        index = str(self.element(app, "TextField").index)
        cases = [(b"ab\xffcd", "ab\ufffdcd"), (b"\xc3", "\ufffd"), (b"x\xc0\xaf", "x\ufffd\ufffd"),
                 (b"\xed\xa0\x80y", "\ufffd\ufffd\ufffdy"), (b"a\x7fb\x01c", "abc")]
        for given, sent in cases:
            for keys in ((), ("--keys",)):
                with self.subTest(given=given, keys=keys):
                    answer = self.assert_one_object(
                        desktop.run("type", str(app.pid), "--index", index, "--text", raw(given), *keys), status=0)
                    self.assertEqual(answer["typed"], sent)
                    desktop.wait_until(lambda: self.entry_text(app) == sent, 10,
                                       what=f"{sent!r} in the entry: {self.entry_text(app)!r}")
                    self.watch_active(self.front.window, 0.3)

    def test_a_home_that_is_empty_relative_or_another_users(self):
        app = self.apps[0]
        account = pwd.getpwuid(os.geteuid()).pw_dir
        activity = os.path.join(account, ".dorv", "computer-use", "activity.json")
        created = not os.path.lexists(os.path.join(account, ".dorv"))
        cwd = tempfile.mkdtemp(dir=self.temp.name)
        others = tempfile.mkdtemp(dir=self.temp.name)
        os.chmod(others, 0o777)
        if os.geteuid() == 0:
            os.chown(others, 65534, 65534)
        homes = ["", "relative", others if os.geteuid() == 0 else "/"]
        try:
            for home in homes:
                with self.subTest(home=home):
                    run = start_run("key", str(app.pid), "escape", env=dict(os.environ, HOME=home), cwd=cwd)
                    self.assert_one_object(finish(run), status=0)
                    self.assertFalse(os.path.lexists("/.dorv"))
                    self.assertEqual(os.listdir(cwd), [])
                    self.assertEqual(os.listdir(others), [])
                    with open(activity) as f:
                        self.assertEqual(json.load(f)["pid"], app.pid)  # recorded in the account's home
                    os.remove(activity)
        finally:
            for home in homes:
                stop_live_loops(home)
            if created:
                shutil.rmtree(os.path.join(account, ".dorv"), ignore_errors=True)

    def test_an_activity_folder_open_to_others_or_replaced_by_links(self):
        pid = str(self.apps[0].pid)
        folder, parent = self.folder, os.path.dirname(self.folder)
        self.run_ok("key", pid, "escape")
        os.chmod(folder, 0o777)
        os.chmod(parent, 0o755)
        self.run_ok("key", pid, "escape")
        self.assertEqual([stat.S_IMODE(os.lstat(d).st_mode) for d in (parent, folder)], [0o700, 0o700])

        # The folder replaced by a link: a directory takes the link's place, the target stays empty.
        target = tempfile.mkdtemp(dir=self.temp.name)
        stop_live_loops(os.environ["HOME"])
        shutil.rmtree(folder)
        os.symlink(target, folder)
        self.run_ok("key", pid, "escape")
        self.assertTrue(os.path.isdir(folder) and not os.path.islink(folder))
        self.assertEqual(os.listdir(target), [])

        # The host's folder replaced by a link: never followed, so nothing is recorded, and a
        # screenshot needs --out.
        stop_live_loops(os.environ["HOME"])
        os.rename(parent, parent + ".kept")
        os.symlink(target, parent)
        try:
            self.run_ok("key", pid, "escape")
            shot = self.assert_one_object(desktop.run("screenshot", pid), status=1)
            self.assertIn("--out", shot["error"])
            self.run_ok("screenshot", pid, "--out", os.path.join(self.temp.name, "linked.png"))
            self.assertEqual(os.listdir(target), [])
            self.assertEqual(live_loops(os.environ["HOME"]), [])
        finally:
            os.remove(parent)
            os.rename(parent + ".kept", parent)

    def test_out_naming_an_activity_file_or_a_long_name(self):
        pid = str(self.apps[0].pid)
        self.run_ok("key", pid, "escape")  # a live loop holds the lock
        lock = os.path.join(self.folder, "live.lock")
        before = os.stat(lock)
        for name in ("live.lock", "activity.json", "windows.json"):
            with self.subTest(name=name):
                out = os.path.join(self.folder, name)
                answer = self.assert_one_object(desktop.run("screenshot", pid, "--out", out), status=1)
                self.assertIn("activity folder", answer["error"])
        self.assertEqual(os.stat(lock).st_ino, before.st_ino)
        self.run_ok("key", pid, "escape")
        time.sleep(0.5)  # a second loop would have started by now
        self.assertLessEqual(len(live_loops(os.environ["HOME"])), 1)

        # Every name the file system takes can be written; a longer one is named as the cause.
        longest = os.path.join(self.temp.name, "x" * 250 + ".png")
        self.assertEqual(self.run_ok("screenshot", pid, "--out", longest)["png"], longest)
        self.assertTrue(os.path.isfile(longest))
        answer = self.assert_one_object(
            desktop.run("screenshot", pid, "--out", os.path.join(self.temp.name, "x" * 252 + ".png")), status=1)
        self.assertIn("256 bytes long", answer["error"])
        self.assertEqual([n for n in os.listdir(self.temp.name) if n.endswith(".tmp")], [])

    def test_temporary_files_of_killed_runs_are_removed_once_stale(self):
        pid = str(self.apps[0].pid)
        self.run_ok("key", pid, "escape")
        stale = os.path.join(self.folder, "frame-1.png.99-ab12.tmp")
        planted = {stale: True, stale + ".99-cd.tmp": True,  # a staged frame's own temporary
                   os.path.join(self.folder, "windows.json.98-ef.tmp"): False}  # a run writing now
        for path, old in planted.items():
            open(path, "w").close()
            if old:
                os.utime(path, (time.time() - 8 * 86400,) * 2)
        self.run_ok("key", pid, "escape")
        self.assertEqual({path: not os.path.exists(path) for path in planted}, planted)
        os.remove(os.path.join(self.folder, "windows.json.98-ef.tmp"))

    def test_a_result_nobody_can_read_ends_with_status_one(self):
        app = self.apps[0]
        button = self.element(app, "Button")
        program = os.path.abspath(desktop.COMPUTER_USE)
        for how in ("full", "closed"):
            with self.subTest(output=how):
                presses = len([e for e in app.log.events() if e["event"] == "button-press"])
                with open("/dev/full", "w") as full:
                    done = subprocess.run([program, "click", str(app.pid), "--at", f"{button.x},{button.y}"],
                                          stdout=full if how == "full" else None, stderr=subprocess.PIPE,
                                          preexec_fn=None if how == "full" else lambda: os.close(1), timeout=30)
                self.assertEqual((done.returncode, done.stderr), (1, b""))
                desktop.wait_until(
                    lambda: len([e for e in app.log.events() if e["event"] == "button-press"]) > presses, 10,
                    what="the click it did")

    def test_the_live_loop_ends_at_once_on_sigterm(self):
        self.run_ok("key", str(self.apps[0].pid), "escape")
        loop = desktop.wait_until(lambda: live_loops(os.environ["HOME"]), 5, what="the live loop")[0]
        os.kill(loop, signal.SIGTERM)
        # A sanity bound: it took 5 s when it waited for the run's own limit.
        desktop.wait_until(lambda: loop not in live_loops(os.environ["HOME"]), 2, interval=0.02,
                           what="the loop's end")


class LargeWindow(Case):
    def test_a_window_of_eight_thousand_objects_lists_its_first_elements(self):
        with desktop.start([os.path.join(desktop.FIXTURES_DIR, "large-window", "dorv-large-window")],
                           title="Dorv Large", timeout=60) as app:
            shot = desktop.run("screenshot", str(app.pid), "--out", os.path.join(os.environ.get("TEST_RUN_DIR", "/tmp"),
                                                                                 "large.png"), timeout=120)
            answer = self.assert_one_object(shot)
            if answer["ok"]:
                self.assertEqual(len(answer["elements"]), 300, answer["elements"][-3:])
            else:
                self.assertIn("too slow", answer["error"])

    def test_an_application_killed_mid_run_is_said_to_have_quit(self):
        with desktop.start([os.path.join(desktop.FIXTURES_DIR, "large-window", "dorv-large-window")],
                           title="Dorv Large", timeout=60) as app:
            run = start_run("screenshot", str(app.pid), "--out", os.path.join(os.environ.get("TEST_RUN_DIR", "/tmp"),
                                                                              "killed.png"))
            time.sleep(0.5)  # its window is being resolved or read then
            app.process.kill()
            answer = self.assert_one_object(finish(run), status=1)
        # Killed before the run found it, the application is not running; killed later, it quit:
        # neither slowness, nor a missing window or permission.
        self.assertRegex(answer["error"], r"quit during the run|^No running app matches", answer)


class LateWindowManager(SampleApps):
    """openbox stopped 300 ms at a time: an activation the run caused is seen before the run
    decides whether to give the front back."""

    def check_front_given_back(self, *args):
        with Late(openbox_pid()):
            answer = self.run_ok(*args)
        self.assertIs(answer.get("stoleFocus"), True, answer)
        self.watch_active(self.front.window)
        return answer

    def test_click_on_a_text_field(self):
        app = self.apps[0]
        index = self.element(app, "TextField").index
        self.check_front_given_back("click", str(app.pid), "--index", str(index))

    def test_type_into_a_text_field(self):
        app = self.apps[0]
        index = self.element(app, "TextField").index
        self.check_front_given_back("type", str(app.pid), "--index", str(index), "--text", "late")

    def test_open_a_window(self):
        entry = os.path.expanduser("~/.local/share/applications/dorv-e2e-late.desktop")
        os.makedirs(os.path.dirname(entry), exist_ok=True)
        with open(entry, "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=dorv-e2e-late\n"
                    "Exec=xterm -title 'Dorv Late'\n")
        self.addCleanup(os.remove, entry)
        answer = self.check_front_given_back("open", "dorv-e2e-late")
        os.kill(answer["pid"], signal.SIGTERM)


if __name__ == "__main__":
    unittest.main()
