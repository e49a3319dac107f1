#!/usr/bin/python3
"""Albumino on a real desktop: Xvfb, the openbox window manager and the accessibility bus.

Every check copies the installed program folder, seeds a small collection, starts the
program there and drives it with real input only: xdotool moves and clicks the mouse, turns
the wheel and types, and windows are closed through the window manager. What the program
shows is read from the screen, from the window manager's view of its windows and over
AT-SPI; what it stored is read from its table files after it has exited.

Usage: desktop_test.py PROGRAM_FOLDER [CHECK ...]
Screenshots go to $ALBUMINO_DESKTOP_SHOTS (a new temporary folder when unset).
"""

import argparse
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from contextlib import closing
from pathlib import Path

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 1024
DANISH, DEUTSCH = -1, 3
LANGUAGE_MENU = "Sprog/Language\\Sprache"

# Two stamps of one country with different catalogues, both catalogues in their pick list.
# The first stamp's Anskaffet, Kunstner and Notater hold their own captions, so the stamp
# page shows each caption's text in the edit beside it, in the font of the label.
STAMPS = [
    {"Land": "Danmark", "Katalog": "AFA", "Katalognr": "1", "Paalydende": "10",
     "Motiv": "Svane", "Anskaffet": "Anskaffet", "Kunstner": "Kunstner",
     "Notater": "Notater", "Antal": 1},
    {"Land": "Danmark", "Katalog": "Facit", "Katalognr": "2", "Paalydende": "20",
     "Motiv": "Skib", "Antal": 1},
]
CATALOGUES = ["AFA", "Facit"]
# A control that only each page shows: the page is open once it is on the screen.
PAGE_MARKS = {"Frimærker": ("table", "Frimærker"), "Registrering": ("push button", "Tilføj"),
              "Oversigt": ("table", "Oversigt")}


class CheckFailure(Exception):
    """An expectation the program did not meet; the message is the one-line reason."""


class CheckSkipped(Exception):
    """The machine lacks what the check needs; the message says what."""


class ProgramEnded(CheckFailure):
    """The program is gone while a check still waits for it."""


def run(*command, check=True):
    return subprocess.run(command, check=check, capture_output=True, text=True).stdout


def wait_for(what, condition, timeout=10.0, interval=0.1):
    """Polls condition until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except ProgramEnded:
            raise
        except Exception as error:  # a window or a control that is not there yet, or going
            last_error = error
        if time.monotonic() > deadline:
            raise CheckFailure(f"timed out waiting for {what}"
                               + (f" ({last_error})" if last_error else ""))
        time.sleep(interval)


def appears(condition, timeout):
    """Waits for something that may rightly never come; None when it does not."""
    try:
        return wait_for("", condition, timeout=timeout)
    except ProgramEnded:
        raise
    except CheckFailure:
        return None


def holds(condition, duration):
    """Polls condition for duration seconds; False as soon as it fails."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(0.1)
    return True


# --- the X desktop ---------------------------------------------------------------------

def xprop(window, *atoms):
    return run("xprop", "-id", str(window), *atoms, check=False)


def client_windows():
    return [int(w, 16) for w in re.findall(
        r"0x[0-9a-f]+", run("xprop", "-root", "_NET_CLIENT_LIST", check=False))]


def window_pid(window):
    match = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", xprop(window, "_NET_WM_PID"))
    return int(match.group(1)) if match else None


def window_type(window):
    match = re.search(r"= _NET_WM_WINDOW_TYPE_(\w+)", xprop(window, "_NET_WM_WINDOW_TYPE"))
    return match.group(1) if match else None


def window_title(window):
    match = re.search(r'^_NET_WM_NAME\(UTF8_STRING\) = "(.*)"$',
                      xprop(window, "_NET_WM_NAME"), re.M)
    return match.group(1).replace('\\"', '"') if match else None


def client_geometry(window):
    """The client window's screen position and size: (x, y, width, height)."""
    info = run("xwininfo", "-id", str(window))
    return tuple(int(re.search(rf"{key}:\s+(-?\d+)", info).group(1)) for key in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def outer_geometry(window):
    """The window as openbox frames it: the client grown by _NET_FRAME_EXTENTS."""
    x, y, width, height = client_geometry(window)
    match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", xprop(window, "_NET_FRAME_EXTENTS"))
    if not match:
        raise CheckFailure("the window manager has not framed the window")
    left, right, top, bottom = map(int, match.groups())
    return (x - left, y - top, width + left + right, height + top + bottom)


def move_pointer(x, y):
    # xdotool's --sync waits for the pointer to move, so it would hang where it stands already.
    if run("xdotool", "getmouselocation").split()[:2] != [f"x:{int(x)}", f"y:{int(y)}"]:
        run("xdotool", "mousemove", "--sync", str(int(x)), str(int(y)))


def click_at(x, y):
    move_pointer(x, y)
    run("xdotool", "click", "1")


def key(*names):
    run("xdotool", "key", *names)


def wheel(steps):
    """Turns the wheel under the pointer: positive steps down (button 5), negative up (4)."""
    for _ in range(abs(steps)):
        run("xdotool", "click", "5" if steps > 0 else "4")


def grab_screen(path, region=None):
    command = ["import", "-window", "root"]
    if region:
        x, y, width, height = region
        command += ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]
    run(*command, str(path))
    return path


def differing_pixels(first, second):
    result = subprocess.run(["compare", "-metric", "AE", str(first), str(second), "null:"],
                            capture_output=True, text=True)
    match = re.match(r"\s*([\d.e+]+)", result.stderr)
    if result.returncode > 1 or not match:
        raise CheckFailure(f"compare failed: {result.stderr.strip()}")
    return int(float(match.group(1)))


def steady_shot(path, region):
    """A screenshot of region once two grabs in a row agree, so painting has finished."""
    again = path.with_name(path.stem + "-again.png")
    wait_for(f"{path.name} to stop changing", lambda: differing_pixels(
        grab_screen(path, region), grab_screen(again, region)) == 0)
    again.unlink()
    return path


def union(boxes):
    left, top = min(b[0] for b in boxes), min(b[1] for b in boxes)
    return (left, top, max(b[0] + b[2] for b in boxes) - left,
            max(b[1] + b[3] for b in boxes) - top)


# --- the accessibility tree ------------------------------------------------------------

pyatspi = None  # imported once the accessibility bus runs


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def centre(node):
    x, y, width, height = extents(node)
    return x + width // 2, y + height // 2


def has_state(node, state):
    return node.getState().contains(state)


def showing(node):
    return has_state(node, pyatspi.STATE_SHOWING)


def children(node):
    return [child for child in node if child is not None]


def descendants(node):
    """Depth first, skipping whatever is not on the screen (hidden pages, closed menus)."""
    for child in children(node):
        if showing(child):
            yield child
            yield from descendants(child)


def find_all(root, role=None, name=None):
    return [node for node in descendants(root)
            if (role is None or node.getRoleName() == role)
            and (name is None or node.name == name)]


def find(root, role=None, name=None):
    found = find_all(root, role, name)
    if not found:
        raise CheckFailure(f"no {role or 'control'} named {name!r} on the screen")
    return found[0]


def click(node):
    click_at(*centre(node))


def label_text(node):
    """What a label shows: its text where it offers one, else its name."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return node.name


# --- the program ------------------------------------------------------------------------

class Program:
    """One scratch copy of the program folder with its own collection, and its runs."""

    def __init__(self, desktop, name):
        self.desktop = desktop
        self.name = name
        self.folder = desktop.scratch / name
        shutil.copytree(desktop.program_folder, self.folder, symlinks=True)
        self.data = self.folder / "Data"
        self.process = self.window = self.log = self._application = None
        desktop.programs.append(self)

    # The collection.
    def seed(self, config=(768, 1024, DANISH)):
        shutil.copytree(self.desktop.template_data, self.data)
        self.write_config(*config)
        with self.table("Tmb_Land.db") as db:
            db.executemany("INSERT INTO Tmb_Land (Land) VALUES (?)",
                           [(land,) for land in sorted({s["Land"] for s in STAMPS})])
        with self.table("Tmb_Kata.db") as db:
            db.executemany("INSERT INTO Tmb_Kata (Katalog) VALUES (?)",
                           [(name,) for name in CATALOGUES])
        with self.table("Tmb_Mark.DB") as db:
            for stamp in STAMPS:
                db.execute(f"INSERT INTO Tmb_Mark ({', '.join(stamp)}) "
                           f"VALUES ({', '.join('?' for _ in stamp)})", tuple(stamp.values()))
        return self

    def table(self, file_name):
        connection = sqlite3.connect(self.data / file_name)
        connection.isolation_level = None  # each statement commits; the file closes after
        return closing(connection)

    def write_config(self, height, width, language):
        with self.table("Config.DB") as db:
            db.execute("DELETE FROM Config")
            db.execute("INSERT INTO Config (Hojde, Bredde, Sprog) VALUES (?, ?, ?)",
                       (height, width, language))

    def config(self):
        """(Hojde, Bredde, Sprog) as stored."""
        with self.table("Config.DB") as db:
            rows = db.execute("SELECT Hojde, Bredde, Sprog FROM Config").fetchall()
        if len(rows) != 1:
            raise CheckFailure(f"Config holds {len(rows)} rows")
        return rows[0]

    def stamps(self, *columns):
        with self.table("Tmb_Mark.DB") as db:
            return db.execute(f"SELECT {', '.join(('Num',) + columns)} FROM Tmb_Mark "
                              "ORDER BY Num").fetchall()

    # A run.
    def start(self, started_in=None):
        """Starts the program in its folder, or from a terminal in another folder."""
        move_pointer(1, 1)  # away from where the window will come
        self.log = open(self.folder / "albumino.log", "ab")
        command = ["./albumino"] if started_in is None else [str(self.folder / "albumino")]
        self.process = subprocess.Popen(command, cwd=started_in or self.folder,
                                        env=self.desktop.env,
                                        stdout=self.log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.window = self._application = None
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def alive(self):
        if not self.running():
            raise ProgramEnded(f"the program ended with exit code {self.process.returncode}"
                               f"{self.keep_log()}")

    def keep_log(self):
        """Keeps the program's output beside the screenshots; says where."""
        kept = self.desktop.shots / f"{self.name}-albumino.log"
        shutil.copyfile(self.folder / "albumino.log", kept)
        return f" (output in {kept})"

    def application(self):
        """The program's accessible application, found by its process id."""
        self.alive()
        if self._application is None:
            def registered():
                self.alive()
                return next((app for app in children(pyatspi.Registry.getDesktop(0))
                             if app.get_process_id() == self.process.pid), None)
            self._application = wait_for("the program on the accessibility bus", registered,
                                         timeout=20)
        self._application.clear_cache()  # names and states are read fresh every time
        return self._application

    def windows(self, kind):
        return [w for w in client_windows() if window_pid(w) == self.process.pid
                and window_type(w) == kind and "IsViewable" in run("xwininfo", "-id", str(w))]

    def mapped_main_window(self):
        self.alive()
        return next((w for w in self.windows("NORMAL")
                     if "WM_TRANSIENT_FOR(WINDOW)" not in xprop(w, "WM_TRANSIENT_FOR")), None)

    def wait_main_window(self):
        """The main window once it is mapped, has kept its place for half a second and its
        menu bar is on AT-SPI."""
        history = []

        def settled():  # the splash may still be going when the main window comes
            window = self.mapped_main_window()
            history.append((window, outer_geometry(window)) if window else None)
            return window if window and len(set(history[-5:])) == 1 and len(history) >= 5 \
                else None
        self.window = wait_for("the main window", settled, timeout=30)
        wait_for("the main window on AT-SPI", lambda: self.find_all("menu bar"), timeout=20)
        return self.window

    def shown_box(self):
        """The message box on the screen, if there is one."""
        return next((node for node in children(self.application())
                     if node.getRoleName() in ("alert", "dialog") and showing(node)), None)

    def wait_box(self, what):
        """The message box the program shows: its accessible and its X window."""
        box = wait_for(what, self.shown_box)
        window = wait_for(f"the window of {what}", lambda: next(
            (w for w in self.windows("DIALOG") + self.windows("NORMAL") if w != self.window),
            None))
        return box, window

    def wait_box_gone(self):
        wait_for("the message box to close", lambda: not self.shown_box())

    def close_by_window_manager(self, timeout=30):
        """Asks openbox to close the main window (the close button's request) and waits for
        the program to end."""
        run("wmctrl", "-i", "-c", hex(self.window))
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CheckFailure("the program did not end when the window manager closed it")
        finally:
            self.log.close()
        if self.process.returncode != 0:
            raise CheckFailure(f"the program ended with exit code {self.process.returncode}"
                               f"{self.keep_log()}")

    def stop(self):
        """Ends a run that a failed check left behind."""
        if self.running():
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        if self.log:
            self.log.close()

    # What it shows.
    def find(self, role=None, name=None):
        return find(self.application(), role, name)

    def find_all(self, role=None, name=None):
        return find_all(self.application(), role, name)

    def open_page(self, title):
        click(self.find("page tab", title))
        wait_for(f"the page {title}", lambda: self.find_all(*PAGE_MARKS[title]))

    def status_text(self):
        return self.find("status bar").name

    def open_menu(self, title):
        """Clicks a menu bar title; returns the items of the menu that opens."""
        click(self.find("menu item", title))
        return self.menu_items(title)

    def menu_items(self, title):
        popup = wait_for(f"the menu {title}", lambda: next(
            node for node in children(self.find("menu item", title))
            if node.getRoleName() == "popup menu" and showing(node) and extents(node)[2]))
        return [item for item in children(popup)
                if item.getRoleName() == "menu item" and item.name]

    def hover_items(self, items):
        for item in items:
            move_pointer(*centre(item))
            wait_for(f"{item.name} to be highlighted",
                     lambda: has_state(item, pyatspi.STATE_FOCUSED)
                     or has_state(item, pyatspi.STATE_SELECTED))

    def close_menu(self):
        key("Escape")
        wait_for("the menu to close", lambda: not [
            node for node in self.find_all("popup menu") if extents(node)[2]])

    def shot(self, label, region=None):
        return grab_screen(self.desktop.shots / f"{self.name}-{label}.png", region)

    def steady_shot(self, label, region):
        return steady_shot(self.desktop.shots / f"{self.name}-{label}.png", region)


# --- the desktop session ----------------------------------------------------------------

class Desktop:
    """Xvfb, openbox, a private session bus and the accessibility bus, for the whole run."""

    def __init__(self, program_folder, shots):
        self.program_folder = Path(program_folder).resolve()
        self.scratch = Path(tempfile.mkdtemp(prefix="albumino-desktop-"))
        self.shots = Path(shots)
        self.shots.mkdir(parents=True, exist_ok=True)
        self.services, self.programs, self.observations = [], [], {}
        home, runtime = self.scratch / "home", self.scratch / "runtime"
        home.mkdir()
        runtime.mkdir(mode=0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("QT_ACCESSIBILITY", "NO_AT_BRIDGE", "WAYLAND_DISPLAY",
                                   "SESSION_MANAGER")}
        self.env.update({
            "HOME": str(home), "XDG_RUNTIME_DIR": str(runtime),
            "XDG_CONFIG_HOME": str(home / ".config"), "XDG_CACHE_HOME": str(home / ".cache"),
            "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"),
                                                   "detect_leaks=0"])),
            "LC_ALL": "C.UTF-8",
        })

    def __enter__(self):
        try:
            self._start_display()
            self._start_session_bus()
            self._start_window_manager()
            self._start_accessibility_bus()
            self._make_template()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        self.stop_programs()
        for service in reversed(self.services):
            if service.poll() is None:
                os.killpg(service.pid, signal.SIGTERM)  # its own group: it and its helpers
                try:
                    service.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(service.pid, signal.SIGKILL)
                    service.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def _service(self, command, **options):
        process = subprocess.Popen(command, env=self.env, start_new_session=True,
                                   stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   **options)
        self.services.append(process)
        return process

    def _export(self, variable, value):
        self.env[variable] = os.environ[variable] = value

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._service(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                       f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp"],
                      pass_fds=[write_end], stdout=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self._export("DISPLAY", f":{number}")

    def _start_session_bus(self):
        bus = self._service(["dbus-daemon", "--session", "--nofork", "--print-address"],
                            stdout=subprocess.PIPE, text=True)
        self._export("DBUS_SESSION_BUS_ADDRESS", bus.stdout.readline().strip())

    def _start_window_manager(self):
        self._service(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL)
        wait_for("openbox to manage windows", lambda: "window id" in run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False))

    def _start_accessibility_bus(self):
        global pyatspi
        self._service(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                      stdout=subprocess.DEVNULL)
        # Asked without activating it, or the session bus would start a second launcher.
        wait_for("the accessibility bus", lambda: "true" in run(
            "dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply",
            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
            "string:org.a11y.Bus", check=False))
        import pyatspi as module
        from gi.repository import GLib
        # Events about controls that are already gone are of no interest here.
        GLib.log_set_handler("dbind", GLib.LogLevelFlags.LEVEL_WARNING, lambda *_: None)
        pyatspi = module

    def _make_template(self):
        """Lets the program create its table files once; every check copies them."""
        program = Program(self, "template").start()
        box, _ = program.wait_box("the first start's information")
        click(find(box, "push button", "OK"))
        program.wait_main_window()
        program.close_by_window_manager()
        self.template_data = program.data

    def stop_programs(self):
        for program in self.programs:
            program.stop()

    def program(self, name, **seed):
        return Program(self, name).seed(**seed)

    def observe(self, scenario):
        """Runs a scenario that several checks read, once, and keeps what it saw."""
        if scenario not in self.observations:
            try:
                self.observations[scenario] = scenario(self)
            except CheckFailure as failure:
                self.observations[scenario] = failure
        seen = self.observations[scenario]
        if isinstance(seen, CheckFailure):
            raise seen
        return seen


# --- the checks -------------------------------------------------------------------------

CHECKS = {}


def check(name):
    def register(function):
        CHECKS[name] = function
        return function
    return register


def fail_if(problems):
    problems = [problem for problem in problems if problem]
    if problems:
        raise CheckFailure("; ".join(problems))


@check("window-size")
def check_window_size(desktop):
    """The stored size is the outer size: shown as stored, centred, and stored back."""
    problems = []
    program = desktop.program("window-size", config=(600, 800, DANISH))
    for start in ("first", "second"):
        program.start()
        x, y, width, height = outer_geometry(program.wait_main_window())
        program.shot(f"{start}-start")
        if (width, height) != (800, 600):
            problems.append(f"{start} start: outer size {width}x{height} for a stored 800x600")
        elif abs(x - (SCREEN_WIDTH - width) / 2) > 2 or abs(y - (SCREEN_HEIGHT - height) / 2) > 2:
            problems.append(f"{start} start: frame at {x},{y}, not centred")
        program.close_by_window_manager()
        if program.config()[:2] != (600, 800):
            problems.append(f"after the {start} start Config holds Hojde, Bredde "
                            f"{program.config()[:2]}")

    large = desktop.program("window-size-large", config=(3000, 3000, DANISH))
    large.start()
    x, y, width, height = outer_geometry(large.wait_main_window())
    large.shot("start")
    if x < 0 or y < 0 or x + width > SCREEN_WIDTH or y + height > SCREEN_HEIGHT:
        problems.append(f"stored 3000x3000: the frame ({width}x{height} at {x},{y}) "
                        "leaves the screen")
    large.close_by_window_manager()
    if large.config()[:2] != (height, width):
        problems.append(f"stored 3000x3000: Config then holds Hojde, Bredde "
                        f"{large.config()[:2]} after showing {width}x{height}")
    fail_if(problems)
    return (f"800x600 outer and centred at both starts and stored back; 3000x3000 shown "
            f"as {width}x{height} and stored so")


@check("design-size")
def check_design_size(desktop):
    """At the designed outer size every control is as designed whatever frame openbox
    draws; the window is centred also after the first start's message; the definitions
    window is 1024x544 outside, at the top left corner."""
    problems = []

    first = Program(desktop, "design-size-first")  # no collection yet: the message comes
    first.start()
    box, _ = first.wait_box("the first start's information")
    click(find(box, "push button", "OK"))
    first.wait_box_gone()
    x, y, width, height = outer_geometry(first.wait_main_window())
    first.shot("after-message")
    if (width, height) != (1024, 768):
        problems.append(f"first start: outer size {width}x{height}, not 1024x768")
    elif abs(x - (SCREEN_WIDTH - width) / 2) > 2 or abs(y - (SCREEN_HEIGHT - height) / 2) > 2:
        problems.append(f"first start: frame at {x},{y} after the message, not centred")
    first.close_by_window_manager()

    program = desktop.program("design-size")
    program.start()
    program.wait_main_window()
    program.open_page("Oversigt")
    grid = program.find("table", "Oversigt")
    size = tuple(extents(grid)[2:])
    # Panel5 is 1000x486 in the design; its grid fills it inside a border of one pixel.
    if size != (998, 484):
        problems.append(f"the overview grid is {size[0]}x{size[1]} at the design size, "
                        "not 998x484")
    program.shot("overview")
    items = program.open_menu("Funktioner")
    click(next(item for item in items if item.name == "Definitioner"))
    definitions = wait_for("the definitions window", lambda: next(
        (w for w in program.windows("DIALOG") + program.windows("NORMAL")
         if w != program.window), None))
    appears(lambda: outer_geometry(definitions) == (0, 0, 1024, 544), timeout=5)
    placed = outer_geometry(definitions)
    program.shot("definitions")
    if placed != (0, 0, 1024, 544):
        problems.append(f"the definitions window is {placed}")
    key("Escape")
    program.close_by_window_manager()
    fail_if(problems)
    return ("centred 1024x768 after the first message; the overview grid 998x484; "
            "definitions 1024x544 at 0,0")


@check("search")
def check_search(desktop):
    """Ctrl+F from the stamp page reaches "Søg"; typing lists the stamps whose texts hold the
    word, with the grid and the status text of that list; Escape lists every stamp again."""
    problems = []
    program = desktop.program("search")
    program.start()
    program.wait_main_window()
    program.open_page("Frimærker")
    key("ctrl+f")
    wait_for("the overview", lambda: program.find_all(*PAGE_MARKS["Oversigt"]))
    run("xdotool", "type", "--delay", "40", "sVAn")
    shown = appears(lambda: program.status_text() == "Der er fundet 1 frimærke(r).", 5)
    program.shot("searched")
    if not shown:
        problems.append(f"after typing 'sVAn' the status bar says {program.status_text()!r}")
    grid = program.find("table", "Oversigt")
    rows = grid.queryTable().nRows
    if rows != 1:
        problems.append(f"the grid shows {rows} rows for 'sVAn'")
    key("Escape")
    restored = appears(lambda: program.status_text() == "Der er fundet 2 frimærke(r).", 5)
    program.shot("escaped")
    if not restored:
        problems.append(f"after Escape the status bar says {program.status_text()!r}")
    program.close_by_window_manager()
    fail_if(problems)
    return "Ctrl+F, 'sVAn' listed 1 of 2 stamps, Escape listed both again"


def colour_pixels(path, colour):
    """How many pixels of a screenshot are near `colour` ("#rrggbb")."""
    result = run("convert", str(path), "-alpha", "off", "-fuzz", "12%", "-fill", "black",
                 "+opaque", colour, "-fill", "white", "-opaque", colour,
                 "-format", "%[fx:mean*w*h]", "info:")
    return int(float(result.strip()))


@check("gallery")
def check_gallery(desktop):
    """"Galleri" on the overview puts the stamps' thumbnails, with their catalogue numbers,
    in the grid's place; a double-click on the second stamp opens it on the stamp page."""
    problems = []
    program = desktop.program("gallery")
    numbers = [number for number, in program.stamps()]
    pictures = program.folder / "Billeder"
    run("convert", "-size", "600x400", "xc:#c03020", "-quality", "92",
        str(pictures / f"{numbers[0]}.jpg"))
    run("convert", "-size", "400x600", "xc:#2040c0", "-quality", "92",
        str(pictures / f"{numbers[1]}.jpg"))
    program.start()
    program.wait_main_window()
    program.open_page("Oversigt")
    click(program.find("check box", "Galleri"))
    gallery = wait_for("the gallery", lambda: next(
        node for node in program.find_all(name="Galleri")
        if node.getRoleName() != "check box" and showing(node) and extents(node)[2]))
    if program.find_all("table", "Oversigt") and showing(program.find("table", "Oversigt")):
        problems.append("the grid is still shown beside the gallery")
    box = extents(gallery)
    shot = program.steady_shot("gallery", box)
    red, blue = colour_pixels(shot, "#c03020"), colour_pixels(shot, "#2040c0")
    # Thumbnails of 160 × 107 and 107 × 160 pixels.
    if red < 12000 or blue < 12000:
        problems.append(f"the thumbnails show {red} red and {blue} blue pixels")
    program.shot("gallery-window")
    columns = max(1, (box[2] - 20) // 180)
    cell = (box[2] - 20) // columns
    run("xdotool", "mousemove", "--sync", str(box[0] + cell * 3 // 2), str(box[1] + 90))
    run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    opened = appears(lambda: program.find_all(*PAGE_MARKS["Registrering"]), 5)
    program.shot("opened")
    if not opened:
        problems.append("a double-click in the gallery did not open the stamp page")
    elif not appears(lambda: program.find_all(name=f"{numbers[1]}.jpg"), 5):
        problems.append(f"the stamp page does not show {numbers[1]}.jpg")
    program.close_by_window_manager()
    fail_if(problems)
    return f"{red} red and {blue} blue thumbnail pixels; the second stamp opened"


@check("drop")
def check_drop(desktop):
    """A picture file dragged from a file manager onto the stamp page's picture box becomes
    the stamp's picture ("1 af 1" below the box), and shows in the overview's gallery."""
    problems = []
    source_program = os.environ.get("ALBUMINO_DRAG_SOURCE")
    if not source_program:
        raise CheckFailure("ALBUMINO_DRAG_SOURCE does not name the drag source")
    program = desktop.program("drop")
    numbers = [number for number, in program.stamps()]
    dropped = desktop.scratch / "dropped.png"
    run("convert", "-size", "500x340", "xc:#20a040", str(dropped))
    program.start()
    program.wait_main_window()
    program.open_page("Registrering")
    # The picture, not the "Billede" menu's button beside it.
    box = max((extents(node) for node in program.find_all(name="Billede") if showing(node)),
              key=lambda bounds: bounds[2] * bounds[3])
    source = subprocess.Popen([source_program, "20", "20", str(dropped)], env=desktop.env,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    try:
        wait_for("the drag source", lambda: run("xdotool", "search", "--name",
                                                "albumino-drag-source", check=False).strip())
        time.sleep(0.5)
        run("xdotool", "mousemove", "--sync", "100", "65")
        run("xdotool", "mousedown", "1")
        x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
        for step in range(1, 21):
            run("xdotool", "mousemove", "--sync", str(100 + (x - 100) * step // 20),
                str(65 + (y - 65) * step // 20))
            time.sleep(0.05)
        # A while over the box, as a hand would, before letting go.
        for nudge in (1, -1, 1, -1):
            time.sleep(0.25)
            run("xdotool", "mousemove", "--sync", str(x + nudge * 4), str(y))
        time.sleep(0.5)
        run("xdotool", "mouseup", "1")
        outcome = source.communicate(timeout=10)[0].decode().strip()
    finally:
        if source.poll() is None:
            source.kill()
            source.wait()
    if outcome != "copied":
        problems.append(f"the drop was {outcome!r}, not copied")
    picture = program.folder / "Billeder" / f"{numbers[0]}.jpg"
    if not appears(picture.exists, 5):
        problems.append(f"{picture.name} was not made")
    elif not appears(lambda: program.find_all(name="1 af 1"), 5):
        problems.append("the box does not say \"1 af 1\"")
    program.shot("dropped")
    program.open_page("Oversigt")
    click(program.find("check box", "Galleri"))
    gallery = wait_for("the gallery", lambda: next(
        node for node in program.find_all(name="Galleri")
        if node.getRoleName() != "check box" and showing(node) and extents(node)[2]))
    green = 0
    for _ in range(20):
        green = colour_pixels(program.steady_shot("drop-gallery", extents(gallery)), "#20a040")
        if green >= 10000:
            break
        time.sleep(0.2)
    if green < 10000:
        problems.append(f"the gallery shows {green} pixels of the dropped picture")
    program.close_by_window_manager()
    fail_if(problems)
    return f"dropped as {picture.name}; {green} of its pixels in the gallery"


@check("conditions")
def check_conditions(desktop):
    """"Avanceret søgning..." from the Funktioner menu: a condition chosen with the keyboard
    (field Motiv, "indeholder", a word) and Enter list the stamps that meet it, with the grid
    and the status text of that list; "Vis alle" lists every stamp again."""
    problems = []
    program = desktop.program("conditions")
    program.start()
    program.wait_main_window()
    items = program.open_menu("Funktioner")
    click(next(item for item in items if item.name == "Avanceret søgning..."))
    box, _ = program.wait_box("the conditions window")
    if box.name != "Avanceret søgning":
        problems.append(f"the window is called {box.name!r}")
    # A closed combo box is named by its value: the join, then the first row's field.
    field = find(box, "combo box", "Land")
    click(field)
    run("xdotool", "type", "--delay", "60", "Motiv")
    key("Return")
    wait_for("the field Motiv", lambda: find_all(box, "combo box", "Motiv"))
    click(find_all(box, "text")[0])
    run("xdotool", "type", "--delay", "40", "SVA")
    program.shot("conditions")
    key("Return")
    program.wait_box_gone()
    listed = appears(lambda: program.status_text() == "Der er fundet 1 frimærke(r).", 5)
    program.shot("conditioned")
    if not listed:
        problems.append(f"after the condition the status bar says {program.status_text()!r}")
    rows = program.find("table", "Oversigt").queryTable().nRows
    if rows != 1:
        problems.append(f"the grid shows {rows} rows for Motiv indeholder 'SVA'")
    click(program.find("radio button", "Vis alle"))
    if not appears(lambda: program.status_text() == "Der er fundet 2 frimærke(r).", 5):
        problems.append(f"after \"Vis alle\" the status bar says {program.status_text()!r}")
    program.close_by_window_manager()
    fail_if(problems)
    return "Motiv indeholder 'SVA' listed 1 of 2 stamps, \"Vis alle\" listed both again"


@check("undo")
def check_undo(desktop):
    """A stamp deleted with the navigator after "Slet denne post?" comes back with Ctrl+Z,
    under its own number, on the stamp page and in the overview; Ctrl+Y deletes it again."""
    problems = []
    program = desktop.program("undo")
    before = program.stamps("Motiv")
    program.start()
    program.wait_main_window()
    program.open_page("Registrering")
    motif = program.find("text", "Motiv")
    shown = label_text(motif)
    click(program.find("push button", "Slet"))
    program.wait_box("the question before the delete")
    key("Return")
    program.wait_box_gone()
    wait_for("the stamp to be deleted", lambda: len(program.stamps()) == len(before) - 1)
    key("ctrl+z")
    if not appears(lambda: program.stamps("Motiv") == before, 5):
        problems.append(f"after Ctrl+Z the stamps are {program.stamps('Motiv')}, not {before}")
    if not appears(lambda: label_text(program.find("text", "Motiv")) == shown, 5):
        problems.append(f"the stamp page shows {label_text(program.find('text', 'Motiv'))!r} "
                        f"after Ctrl+Z, not {shown!r}")
    program.shot("undone")
    key("ctrl+y")
    if not appears(lambda: len(program.stamps()) == len(before) - 1, 5):
        problems.append("Ctrl+Y did not delete the stamp again")
    program.open_page("Oversigt")
    if not appears(lambda: program.status_text() ==
                   f"Der er fundet {len(before) - 1} frimærke(r).", 5):
        problems.append(f"after Ctrl+Y the overview says {program.status_text()!r}")
    program.close_by_window_manager()
    fail_if(problems)
    return f"deleted {shown!r}, Ctrl+Z brought it back, Ctrl+Y deleted it again"


def pick_list(program, group, caption):
    """The combo box beside a caption in a group (a closed one is named by its value)."""
    items = children(program.find("panel", group))
    for index, node in enumerate(items):
        if node.getRoleName() == "label" and node.name == caption:
            following = [n for n in items[index + 1:] if n.getRoleName() == "combo box"]
            if following:
                return following[0]
    return find(program.find("panel", group), "combo box", caption)


@check("wheel")
def check_wheel(desktop):
    """The wheel over a closed pick list neither changes the stamp nor the overview."""
    problems = []
    program = desktop.program("wheel")
    before = program.stamps("Katalog")
    program.start()
    program.wait_main_window()

    program.open_page("Registrering")
    move_pointer(*centre(pick_list(program, "Vælg fra eksisterende", "Katalog")))
    for steps in (2, -2, 2):
        wheel(steps)

    program.open_page("Oversigt")
    wait_for("the overview's count", lambda: "fundet" in program.status_text())
    grid = program.find("table", "Oversigt")
    # The totals' values beside their captions carry the captions' names and, where screen
    # readers hear them, the values as descriptions; the screenshot covers them either way.
    total_labels = [node for node in program.find_all("label")
                    if node.name in ("Værdi i alt", "Antal i alt")]
    totals = union([extents(node) for node in total_labels])

    def overview():
        return (program.status_text(), grid.queryTable().nRows,
                [node.description for node in total_labels])
    shown = overview()
    totals_before = program.steady_shot("totals-before", totals)
    move_pointer(*centre(pick_list(program, "Udvælgelse", "Katalog")))
    for steps in (2, -1, 1):
        wheel(steps)
    if not holds(lambda: overview() == shown, duration=1.5):
        now = overview()
        problems.append(f"the overview went from {shown[0]!r} ({shown[1]} rows) to "
                        f"{now[0]!r} ({now[1]} rows) under the wheel")
    pixels = differing_pixels(totals_before, program.shot("totals-after", totals))
    if pixels:
        problems.append(f"the totals changed under the wheel ({pixels} pixels)")

    program.close_by_window_manager()
    after = program.stamps("Katalog")
    if after != before:
        problems.append(f"the stamps' Katalog went from {before} to {after}")
    fail_if(problems)
    return f"the stamps kept their Katalog and the overview its {shown[0]!r}"


def hover_menus(program, page, titles):
    """Hovers every item of the menus; the status bar must look as before. A problem or
    None."""
    bar = extents(program.find("status bar"))
    before = program.steady_shot(f"{page}-status-before", bar)
    items = program.open_menu(titles[0])
    for title in titles:
        if title != titles[0]:  # an open menu follows the pointer along the menu bar
            move_pointer(*centre(program.find("menu item", title)))
            items = program.menu_items(title)
        program.hover_items(items)
    program.close_menu()
    move_pointer(1, 1)
    after = program.desktop.shots / f"{program.name}-{page}-status-after.png"
    if appears(lambda: differing_pixels(before, grab_screen(after, bar)) == 0, timeout=3):
        return None
    return (f"on {page} the status bar changed after hovering the menus "
            f"({differing_pixels(before, after)} pixels; it reads {program.status_text()!r})")


@check("status-bar")
def check_status_bar(desktop):
    """Hovering the menus leaves the status bar's text alone."""
    problems = []
    program = desktop.program("status-bar")
    program.start()
    program.wait_main_window()
    if not appears(lambda: program.status_text() == "Morvane Software", timeout=5):
        problems.append(f"the first page's status bar reads {program.status_text()!r}")
    problems.append(hover_menus(program, "Frimærker", ["Funktioner", "Hjælp"]))

    program.open_page("Oversigt")
    count = wait_for("the overview's count in the status bar", lambda: re.fullmatch(
        r"Der er fundet \d+ frimærke\(r\)\.", program.status_text()))
    problems.append(hover_menus(program, "Oversigt", ["Funktioner", "Hjælp"]))
    program.close_by_window_manager()
    fail_if(problems)
    return f"'Morvane Software' and {count.group(0)!r} stayed through the menus"


def data_location_run(desktop, started_in=None):
    """Funktioner, Dataplacering: the titles and the box's text."""
    program = desktop.program("data-location" if started_in is None else "started-elsewhere")
    program.start(started_in)
    window = program.wait_main_window()
    seen = {"main title": window_title(window), "folder": program.data}
    items = program.open_menu("Funktioner")
    click(next(item for item in items if item.name == "Dataplacering"))
    box, box_window = program.wait_box("the Dataplacering box")
    seen["box title"] = window_title(box_window)
    seen["text"] = max((label_text(node) for node in find_all(box, "label")), key=len,
                       default="")
    wait_for("the box to be active", lambda: has_state(box, pyatspi.STATE_ACTIVE))
    program.shot("box")
    key("Return")
    program.wait_box_gone()
    program.close_by_window_manager()
    return seen


def german_run(desktop):
    program = desktop.program("german", config=(768, 1024, DEUTSCH))
    program.start()
    title = window_title(program.wait_main_window())
    program.shot("start")
    program.close_by_window_manager()
    return {"main title": title}


@check("message-breaks")
def check_message_breaks(desktop):
    """The Dataplacering box breaks its lines once, where the text does."""
    seen = desktop.observe(data_location_run)
    lines = [line.strip() for line in re.split(r"\r\n|\r|\n", seen["text"])]
    expected = ["Data for dette program er placeret i:", "", str(seen["folder"]), "",
                "Det er meget vigtigt, at du sikkerhedskopierer filer i datamappen mindst "
                "en gang om dagen!", "", "VIGTIGT!",
                "Dette program må IKKE være åbent under sikkerhedskopiering af data."]
    if lines != expected:
        raise CheckFailure(f"the box shows {len(lines)} lines where 8 are meant: "
                           f"{seen['text']!r}")
    return "8 lines, each as meant"


@check("started-elsewhere")
def check_started_elsewhere(desktop):
    """Started from a terminal in another folder, the program works in its own folder: it
    opens its own collection, makes nothing where it was started, and Dataplacering names
    its own data folder."""
    elsewhere = Path(tempfile.mkdtemp(prefix="albumino-elsewhere-"))
    try:
        seen = data_location_run(desktop, started_in=elsewhere)
        made = sorted(path.name for path in elsewhere.iterdir())
    finally:
        shutil.rmtree(elsewhere, ignore_errors=True)
    problems = []
    if made:
        problems.append(f"the start made {made} in the folder it was started from")
    lines = [line.strip() for line in re.split(r"\r\n|\r|\n", seen["text"])]
    if str(seen["folder"]) not in lines:
        problems.append(f"Dataplacering does not name {seen['folder']}: {seen['text']!r}")
    fail_if(problems)
    return f"Dataplacering names {seen['folder']}; nothing made where it was started"


@check("captions")
def check_captions(desktop):
    """Window titles are the program's captions, with nothing added."""
    seen = desktop.observe(data_location_run)
    problems = [f"the {what} is {seen[what]!r}" for what in ("main title", "box title")
                if seen[what] != "Albumino"]
    german = desktop.observe(german_run)["main title"]
    if german != "Dizadariduz":
        problems.append(f"the main title in Deutsch is {german!r}")
    fail_if(problems)
    return "'Albumino' for the window and the box, 'Dizadariduz' in Deutsch"


@check("untouched-new-stamp")
def check_untouched_new_stamp(desktop):
    """A close drops a new stamp nobody typed into, and saves text typed into the grid."""
    problems = []
    program = desktop.program("new-stamp")
    count = len(program.stamps())
    program.start()
    program.wait_main_window()
    program.open_page("Registrering")
    save = program.find("push button", "Gem")
    click(program.find("push button", "Tilføj"))
    wait_for("the new stamp in edit", lambda: has_state(save, pyatspi.STATE_ENABLED))
    program.close_by_window_manager()
    if len(program.stamps()) != count:
        problems.append(f"an untouched new stamp was stored ({count} stamps became "
                        f"{len(program.stamps())})")

    program = desktop.program("grid-edit")
    program.start()
    program.wait_main_window()
    program.open_page("Oversigt")
    table = program.find("table", "Oversigt").queryTable()
    column = next(c for c in range(table.nColumns) if table.getColumnHeader(c).name == "Katalog")
    cell = table.getAccessibleAt(0, column)
    click(cell)
    wait_for("the clicked cell to be current", lambda: has_state(cell, pyatspi.STATE_FOCUSED))
    before = program.steady_shot("cell-before", extents(cell))
    run("xdotool", "type", "--delay", "40", "Michel")
    wait_for("the typed text in the grid", lambda: differing_pixels(
        before, program.shot("cell-typed", extents(cell))))
    program.close_by_window_manager()
    stored = program.stamps("Katalog")[0][1]
    if stored != "Michel":
        problems.append(f"the text typed into the overview was not stored "
                        f"(the first stamp's Katalog is {stored!r})")
    fail_if(problems)
    return "the untouched new stamp was dropped; the grid's typed text was stored"


CAPTIONS = ("Anskaffet", "Kunstner", "Notater")


def caption_controls(program):
    """Each caption's label and its edit, which carries the caption as its name."""
    nodes = [node for node in program.find_all() if node.name in CAPTIONS]
    return {caption: [next(n for n in nodes if n.name == caption and n.getRoleName() == role)
                      for role in ("label", "text")]
            for caption in CAPTIONS}


def caption_layout(window, controls):
    """Each label's and edit's extents within the window, and the width of the caption as
    the edit beside it shows it, in the same font."""
    left, top = client_geometry(window)[:2]
    layout = {}
    for caption, (label, edit) in controls.items():
        text = edit.queryText()
        at = text.getText(0, text.characterCount).find(caption)
        shown = text.getRangeExtents(at, at + len(caption), pyatspi.DESKTOP_COORDS)
        layout[caption] = {what: (x - left, y - top, width, height) for what, (x, y, width, height)
                           in (("label", extents(label)), ("edit", extents(edit)))}
        layout[caption]["text width"] = shown[2]
    return layout


@check("labels-after-resize")
def check_labels_after_resize(desktop):
    """The right-aligned captions keep clear of their edits and fit their text at any size,
    and come back to where they were."""
    program = desktop.program("labels", config=(768, 1024, DANISH))
    program.start()
    window = program.wait_main_window()
    program.open_page("Registrering")
    controls = caption_controls(program)
    start_width, start_height = client_geometry(window)[2:]
    problems, layouts, sizes = [], [], []
    # Larger, then smaller than the design size (not so small that the smallest font
    # leaves a caption no room beside its edit), then back.
    for factor in (1.0, 1.2, 0.8, 1.0):
        width, height = round(start_width * factor), round(start_height * factor)
        size = f"{width}x{height}"
        if factor != 1.0 or layouts:
            run("xdotool", "windowsize", str(window), str(width), str(height))
            wait_for(f"the window at {size}",
                     lambda: client_geometry(window)[2:] == (width, height))
        history = []

        def steady():
            history.append(caption_layout(window, controls))
            return history[-1] if len(history) >= 3 and \
                history[-1] == history[-2] == history[-3] else None
        layout = wait_for(f"the stamp page laid out at {size}", steady)
        layouts.append(layout)
        sizes.append(size)
        program.shot(f"stamp-page-{len(layouts)}-{size}")
        for caption, seen in layout.items():
            x, _, label_width, _ = seen["label"]
            if x + label_width > seen["edit"][0]:
                problems.append(f"at {size} the label {caption} ends at {x + label_width}, "
                                f"under its edit from {seen['edit'][0]}")
            if label_width + 1 < seen["text width"]:
                problems.append(f"at {size} the label {caption} is {label_width} px wide for "
                                f"{seen['text width']} px of text")
    for caption in CAPTIONS:
        if layouts[-1][caption]["label"] != layouts[0][caption]["label"]:
            problems.append(f"back at {size} the label {caption} is at "
                            f"{layouts[-1][caption]['label']}, was {layouts[0][caption]['label']}")
    program.close_by_window_manager()
    fail_if(problems)
    return f"clear of their edits and wide enough at {', '.join(sizes)}, and back in place"


def close_error_box(program, what, timeout):
    """Closes the error message with its OK button; False when none comes within timeout."""
    box = appears(program.shown_box, timeout)
    if not box:
        return False
    program.shot(what.replace(" ", "-"))
    click(find(box, "push button", "OK"))
    program.wait_box_gone()
    return True


def unreadable_file():
    """A file that exists but that this user cannot open for reading. Root reads any file
    whatever its mode, but not a write-only attribute of the kernel's sysfs."""
    if os.geteuid() != 0:
        path = Path(tempfile.mkdtemp(prefix="albumino-unreadable-")) / "unreadable"
        path.touch(mode=0)
        return path
    for folder, _, files in os.walk("/sys/devices"):
        for name in files:
            path = Path(folder) / name
            try:
                if path.is_file() and not path.stat().st_mode & 0o444:
                    open(path, "rb").close()
            except PermissionError:
                return path
            except OSError:
                continue
    return None


def unreadable_deutsch(program):
    target = unreadable_file()
    if target is None:
        raise CheckSkipped("this machine has no file that cannot be read")
    (program.folder / "Deutsch.lng").unlink()
    (program.folder / "Deutsch.lng").symlink_to(target)


@check("language-failure")
def check_language_failure(desktop):
    """A language file that cannot be read is reported, and neither the stored choice nor
    the menu's mark pretends otherwise."""
    problems = []
    program = desktop.program("language-stored", config=(768, 1024, DEUTSCH))
    unreadable_deutsch(program)
    program.start()
    wait_for("an error message or the main window",
             lambda: program.shown_box() or program.mapped_main_window(), timeout=30)
    if not close_error_box(program, "error at the start", timeout=3):
        problems.append("no error message at a start whose Deutsch cannot be read")
    program.wait_main_window()
    program.close_by_window_manager()
    if program.config()[2] != DEUTSCH:
        problems.append(f"after a start whose Deutsch could not be read Config.Sprog is "
                        f"{program.config()[2]}, not {DEUTSCH}")

    program = desktop.program("language-chosen", config=(768, 1024, DANISH))
    unreadable_deutsch(program)
    program.start()
    program.wait_main_window()
    items = program.open_menu(LANGUAGE_MENU)
    click(next(item for item in items if item.name == "Deutsch"))
    if not close_error_box(program, "error on choosing Deutsch", timeout=5):
        problems.append("no error message on choosing a Deutsch that cannot be read")
    items = program.open_menu(LANGUAGE_MENU)
    checked = [item.name for item in items if has_state(item, pyatspi.STATE_CHECKED)]
    program.shot("language-menu")
    program.close_menu()
    program.close_by_window_manager()
    if checked != ["Dansk"]:
        problems.append(f"after Deutsch failed the language menu marks {checked}")
    fail_if(problems)
    return "reported at the start and on choosing; Sprog kept at 3; only Dansk marked"


@check("backup-menu")
def check_backup_menu(desktop):
    """Funktioner, "Sikkerhedskopi...": the folder dialog opens in the backup folder, the
    backup is made there and reported, in Danish and in English."""
    problems = []
    for language, title, done in (
            (DANISH, "Vælg mappe til sikkerhedskopier", "Sikkerhedskopien er gemt i:"),
            (0, "Choose the folder for backups", "The backup has been saved in:")):
        program = desktop.program(f"backup-{language}", config=(768, 1024, language))
        program.start()
        program.wait_main_window()
        items = program.open_menu("Funktioner" if language == DANISH else "Functions")
        click(next(item for item in items if item.name in ("Sikkerhedskopi...", "Backup...")))
        dialog, window = program.wait_box("the folder dialog")
        if window_title(window) != title:
            problems.append(f"the folder dialog is titled {window_title(window)!r}")
        wait_for("the dialog to be active", lambda: has_state(dialog, pyatspi.STATE_ACTIVE))
        key("Return")  # chooses the folder it opened in
        box, _ = program.wait_box("the backup's report")
        text = max((label_text(node) for node in find_all(box, "label")), key=len, default="")
        program.shot("report")
        if not text.startswith(done):
            problems.append(f"the report reads {text!r}")
        key("Return")
        program.wait_box_gone()
        program.close_by_window_manager()
        backups = sorted(p.name for p in (program.folder / "Sikkerhedskopier").iterdir())
        if len(backups) != 1 or not backups[0].startswith("Albumino "):
            problems.append(f"the backup folder holds {backups}")
    fail_if(problems)
    return "the dialog, the backup and its report, in Danish and English"


def wait_titled(program, title, what):
    """The program's dialog with this window title, once it is on the screen."""
    def shown():
        for window in program.windows("DIALOG") + program.windows("NORMAL"):
            if window != program.window and window_title(window) == title:
                return program.shown_box()
        return None
    return wait_for(what, shown)


def box_text(box):
    """The longest label of a message box: its message."""
    return max((label_text(node) for node in find_all(box, "label")), key=len, default="")


@check("restore-menu")
def check_restore_menu(desktop):
    """Funktioner, "Gendan sikkerhedskopi...": the folder, the list of backups, the question
    and the report in the language, all with the keyboard; the running program then holds the
    restored collection, and the collection as it was is a backup of its own. In Danish and
    German."""
    problems = []
    for (language, menu, folder_title, list_title, columns, question, done) in (
            (DANISH, "Funktioner", "Vælg mappen med sikkerhedskopierne", "Gendan sikkerhedskopi",
             ["Dato", "Frimærker", "Lande", "Billeder", "Type"],
             "Samlingen erstattes af sikkerhedskopien fra ", "Sikkerhedskopien fra "),
            (3, "Funktionen", "Ordner mit den Sicherungskopien wählen",
             "Sicherungskopie wiederherstellen",
             ["Datum", "Briefmarken", "Länder", "Bilder", "Art"],
             "Die Sammlung wird durch die Sicherungskopie vom ", "Die Sicherungskopie vom ")):
        program = desktop.program(f"restore-{language}", config=(768, 1024, language))
        backups = program.folder / "Sikkerhedskopier"
        program.start()
        program.wait_main_window()
        items = program.open_menu(menu)
        click(next(item for item in items
                   if item.name in ("Sikkerhedskopi...", "Sicherungskopie...")))
        program.wait_box("the backup's folder dialog")
        key("Return")
        program.wait_box("the backup's report")
        key("Return")
        program.wait_box_gone()
        program.close_by_window_manager()
        # Then a stamp goes and a picture comes, while the program is closed.
        with program.table("Tmb_Mark.DB") as db:
            db.execute("DELETE FROM Tmb_Mark WHERE Num = (SELECT MAX(Num) FROM Tmb_Mark)")
        shutil.copyfile(program.folder / "Billeder" / "Ingen.jpg",
                        program.folder / "Billeder" / "1.jpg")

        program.start()
        program.wait_main_window()
        items = program.open_menu(menu)
        restore_items = [item for item in items if item.name in (
            "Gendan sikkerhedskopi...", "Sicherungskopie wiederherstellen...")]
        if len(restore_items) != 1:
            raise CheckFailure(f"the menu {menu} holds {[item.name for item in items]}")
        click(restore_items[0])
        _, window = program.wait_box("the restore's folder dialog")
        if window_title(window) != folder_title:
            problems.append(f"the folder dialog is titled {window_title(window)!r}")
        key("Return")
        chooser = wait_titled(program, list_title, "the list of backups")
        tables = [node for node in descendants(chooser) if node.getRoleName() in
                  ("tree table", "table", "tree")]
        headers = []
        if tables:
            table = tables[0].queryTable()
            headers = [table.getColumnDescription(i) for i in range(table.nColumns)]
        if headers[:5] != columns:
            problems.append(f"the list's columns are {headers}")
        program.shot("list")
        key("Return")
        box = wait_for("the question", lambda: (
            lambda shown: shown if shown and box_text(shown).startswith(question) else None)(
                program.shown_box()))
        program.shot("question")
        key("Return")
        box = wait_for("the report", lambda: (
            lambda shown: shown if shown and box_text(shown).startswith(done) else None)(
                program.shown_box()), timeout=30)
        program.shot("report")
        key("Return")
        program.wait_box_gone()
        # The running program shows the restored collection and keeps working with it.
        program.shot("restored")
        program.close_by_window_manager()
        if len(program.stamps()) != len(STAMPS):
            problems.append(f"{len(program.stamps())} stamps after the restore")
        if (program.folder / "Billeder" / "1.jpg").exists():
            problems.append("the picture added after the backup is still there")
        if program.config()[2] != language:
            problems.append(f"Sprog is {program.config()[2]} after the close")
        made = sorted(json.loads((folder / "manifest.json").read_text())["stamps"]
                      for folder in backups.iterdir())
        if made != [len(STAMPS) - 1, len(STAMPS)]:
            problems.append(f"the backups hold {made} stamps")
    fail_if(problems)
    return "folder, list, question and report by keyboard, in Danish and German; restored"


@check("sheet-import")
def check_sheet_import(desktop):
    """Funktioner, "Importér regneark...": a CSV file named in the open dialog, its columns
    chosen from their headings and one changed in the window with the keyboard, the summary
    before anything is written, the report; the new stamps are in the collection, and Ctrl+Z
    takes the import back. The window and the summary in English too."""
    problems = []
    sheet = desktop.scratch / "samling.csv"
    sheet.write_bytes("Land;Katalog;Katalognr.;Ubrugt;Værdi ubrugt;Købt hos\r\n"
                      "Norge;NK;1;2;12,50;Filatelia\r\n"
                      "Norge;NK;2;mange;1;Filatelia\r\n"
                      ";AFA;9;1;3;Posthuset\r\n".encode("utf-8"))
    for language, menu, item, title, start in (
            (DANISH, "Funktioner", "Importér regneark...", "Importér regneark",
             "2 nye, 0 ændrede, 0 uændrede, 1 afvist"),
            (0, "Functions", "Import spreadsheet...", "Import spreadsheet",
             "2 new, 0 changed, 0 unchanged, 1 refused")):
        program = desktop.program(f"sheet-{language}", config=(768, 1024, language))
        before = program.stamps("Katalognr", "Notater")
        program.start()
        program.wait_main_window()
        click(next(node for node in program.open_menu(menu) if node.name == item))
        dialog, window = program.wait_box("the open dialog")
        if window_title(window) != title:
            problems.append(f"the open dialog is titled {window_title(window)!r}")
        wait_for("the dialog to be active", lambda: has_state(dialog, pyatspi.STATE_ACTIVE))
        run("xdotool", "type", "--delay", "20", str(sheet))
        key("Return")
        mapping = wait_titled(program, f"{title} - samling.csv", "the mapping window")
        wait_for("the mapping window to be active",
                 lambda: has_state(mapping, pyatspi.STATE_ACTIVE))
        # The focus is on the first column's field; the sixth, "Købt hos", is not read
        # until the notes' field is chosen for it with the keyboard.
        key("Tab", "Tab", "Tab", "Tab", "Tab")
        run("xdotool", "type", "--delay", "60", "No" if language == DANISH else "Not")
        wait_for("the notes chosen",
                 lambda: find_all(mapping, "combo box", "Notater" if language == DANISH
                                  else "Notes"))
        program.shot("mapping")
        key("Return")
        summary = wait_for("the summary", lambda: (
            lambda shown: shown if shown and box_text(shown).startswith(start) else None)(
                program.shown_box()), timeout=30)
        program.shot("summary")
        text = box_text(summary)
        if language == DANISH:
            for part in ('Række 3: Ubrugt: "mange" er ikke et tal', "Nye lande: Norge"):
                if part not in text:
                    problems.append(f"the summary lacks {part!r}: {text!r}")
            key("Return")
            report = wait_for("the report", lambda: (
                lambda shown: shown if shown and box_text(shown).startswith(
                    "Regnearket er importeret") else None)(program.shown_box()), timeout=30)
            if box_text(report) != "Regnearket er importeret: 2 nye og 0 ændrede frimærker.":
                problems.append(f"the report reads {box_text(report)!r}")
            key("Return")
            program.wait_box_gone()
            added = [row[1:] for row in program.stamps("Katalognr", "Notater")
                     if row not in before]
            if added != [("1", "Filatelia"), ("9", "Posthuset")]:
                problems.append(f"the import added {added}")
            key("ctrl+z")
            if not appears(lambda: program.stamps("Katalognr", "Notater") == before, 5):
                problems.append("Ctrl+Z left the stamps "
                                f"{program.stamps('Katalognr', 'Notater')}")
        else:
            key("Escape")
            program.wait_box_gone()
            if program.stamps("Katalognr", "Notater") != before:
                problems.append("the cancelled summary wrote stamps")
        program.close_by_window_manager()
    fail_if(problems)
    return "mapping by keyboard, summary, report and Ctrl+Z in Danish; window and summary in English"


@check("import-menu")
def check_import_menu(desktop):
    """Funktioner, "Importér samling...": an old collection's Paradox tables, chosen in the
    folder dialog, replace the collection after the summary and the pictures question, all
    with the keyboard; the stamp page and the overview then show the imported stamps."""
    problems = []
    program = desktop.program("import")
    # The old collection, written by the tests' own Paradox writer; its country list holds
    # the countries of its stamps only, and without its configuration the window stays Danish.
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "paradox"))
    import make_paradox
    old = program.folder.parent / "import-old"
    make_paradox.generate(str(old), fixture="full",
                          pictures=str(program.folder / "Billeder" / "Ingen.jpg"))
    land = make_paradox.STAMP_NAMES.index("Land")
    lands = sorted({row[land] for row in make_paradox.full_stamp_rows() if row[land]})
    make_paradox.write_table(str(old / "Data"), make_paradox.lookup_table(
        "Tmb_Land.db", "Land", 1252, lands))
    (old / "Data" / "Config.DB").unlink()
    (program.folder / "Albumino.ini").write_text(f"[Import]\nMappe={old}\n")

    program.start()
    program.wait_main_window()
    items = program.open_menu("Funktioner")
    click(next(item for item in items if item.name == "Importér samling..."))
    _, window = program.wait_box("the folder dialog")
    if window_title(window) != "Importér samling":
        problems.append(f"the folder dialog is titled {window_title(window)!r}")
    key("Return")
    summary = wait_for("the summary", lambda: (
        lambda shown: shown if shown and box_text(shown).startswith("I ") else None)(
            program.shown_box()), timeout=30)
    text = box_text(summary)
    program.shot("summary")
    for part in (f"{len(lands)} lande", "12 frimærker fra 1851 til 2002",
                 "Ikke fundet: Config.DB", f"med {len(STAMPS)} frimærker"):
        if part not in text:
            problems.append(f"the summary lacks {part!r}: {text!r}")
    key("Return")
    question = wait_for("the pictures question", lambda: (
        lambda shown: shown if shown and box_text(shown).startswith("Skal de ") else None)(
            program.shown_box()))
    program.shot("pictures")
    del question
    key("Return")
    report = wait_for("the report", lambda: (
        lambda shown: shown if shown and box_text(shown).startswith("Samlingen er") else None)(
            program.shown_box()), timeout=30)
    done = box_text(report)
    if not done.startswith(f"Samlingen er importeret: 12 frimærker, {len(lands)} lande"):
        problems.append(f"the report reads {done!r}")
    key("Return")
    program.wait_box_gone()

    # The first country, Danmark, with its first stamp on the stamp page.
    program.open_page("Registrering")
    program.shot("stamp-page")
    motif = label_text(program.find("text", "Motiv"))
    if motif != "Rigsvåben med krone":
        problems.append(f"the stamp page shows the motif {motif!r}")
    program.open_page("Oversigt")
    wait_for("the overview's count", lambda: "fundet" in program.status_text())
    rows = program.find("table", "Oversigt").queryTable().nRows
    program.shot("overview")
    if rows != 12 or program.status_text() != "Der er fundet 12 frimærke(r).":
        problems.append(f"the overview shows {rows} rows and {program.status_text()!r}")
    program.close_by_window_manager()
    if len(program.stamps()) != 12:
        problems.append(f"{len(program.stamps())} stamps stored after the import")
    pictures = sorted(p.name for p in (program.folder / "Billeder").iterdir())
    if pictures != ["1.jpg", "21.jpg", "40.jpg", "8.jpg", "Ingen.jpg"]:
        problems.append(f"the pictures folder holds {pictures}")
    fail_if(problems)
    return f"folder, summary, pictures and report by keyboard; {motif!r} and {rows} rows shown"


def bar_rows(path):
    """The rows of a screenshot that cross a chart's bars (their colour, #3e68a8), grouped
    into bars: the middle row of each, from the top."""
    raw = subprocess.run(["convert", str(path), "-alpha", "off", "-fuzz", "8%", "-fill",
                          "white", "+opaque", "#3e68a8", "-fill", "black", "-opaque", "#3e68a8",
                          "-scale", "1x!", "-depth", "8", "gray:-"],
                         capture_output=True, check=True).stdout
    rows = [y for y, level in enumerate(raw) if level < 250]
    bars = []
    for y in rows:
        if bars and y - bars[-1][-1] <= 1:
            bars[-1].append(y)
        else:
            bars.append([y])
    return [group[len(group) // 2] for group in bars if len(group) >= 4]


def save_preview_pdf(program, desktop, name):
    """"Gem som PDF..." in the open preview, the suggested name taken by the keyboard; the
    PDF is renamed to `name` and its text returned with the path."""
    save = wait_for("the preview", lambda: next(
        (node for node in program.find_all("push button", "Gem som PDF...") if showing(node)),
        None))
    click(save)
    wait_titled(program, "Gem som PDF", "the save dialog")
    key("Return")
    home = Path(desktop.env["HOME"])
    pdf = wait_for("the PDF", lambda: next(iter(sorted(home.glob("Albumino *.pdf"))), None),
                   timeout=30)
    time.sleep(0.5)
    target = desktop.scratch / name
    pdf.rename(target)
    key("Escape")  # closes the preview
    run("pdftoppm", "-png", "-r", "60", "-singlefile", str(target),
        str(desktop.shots / f"{program.name}-{target.stem}"))
    return " ".join(run("pdftotext", "-layout", str(target), "-").split()), target


@check("statistics")
def check_statistics(desktop):
    """"Statistik..." from the Funktioner menu shows the countries' values as bars beside
    their table; a bar clicked with the mouse lists that country's stamps on the overview.
    The want list with its gaps and the swap list are printed to PDF from the preview, and
    their text read back."""
    problems = []
    program = desktop.program("statistics")
    with program.table("Tmb_Mark.DB") as db:
        db.execute("UPDATE Tmb_Mark SET Ubrugt = 2, VaerdiUbrugt = 10, Ialt = 20, "
                   "Aarstal = 1905, Anskaffet = '12-03-1998' WHERE Num = 1")
        db.execute("INSERT INTO Tmb_Mark (Land, Katalog, Katalognr, Motiv, Ubrugt, Stemplet, "
                   "Ustemplet) VALUES ('Danmark', 'AFA', '4', 'Ørn', 0, 0, 0)")
        db.execute("INSERT INTO Tmb_Mark (Land, Katalog, Katalognr, Motiv, Ubrugt, "
                   "VaerdiUbrugt, Stemplet, Ustemplet, Ialt, Aarstal) "
                   "VALUES ('Åland', 'Facit', '7', 'Fyr', 3, 2.5, 0, 0, 7.5, 1985)")
    with program.table("Tmb_Land.db") as db:
        db.execute("INSERT INTO Tmb_Land (Land) VALUES ('Åland')")
    program.start()
    program.wait_main_window()
    click(next(node for node in program.open_menu("Funktioner")
               if node.name == "Statistik..."))
    window = wait_titled(program, "Statistik", "the statistics window")
    chart = wait_for("the chart", lambda: next(
        (node for node in find_all(window, name="Lande - Værdi") if showing(node)), None))
    table = wait_for("the countries' table", lambda: find(window, "table", "Lande"))
    wait_for("the figures", lambda: table.queryTable().nRows == 2)
    x, y, width, height = extents(chart)
    shot = program.steady_shot("countries", (x, y, width, height))
    bars = bar_rows(shot)
    if len(bars) != 2:
        problems.append(f"the chart shows {len(bars)} bars, not 2")
    rows = [[label_text(table.queryTable().getAccessibleAt(row, column))
             for column in range(4)] for row in range(2)]
    if rows != [["Danmark", "3", "2", "20.00"], ["Åland", "1", "3", "7.50"]]:
        problems.append(f"the table reads {rows}")
    program.shot("statistics")
    if bars:
        click_at(x + width // 2, y + bars[0])
        if not appears(lambda: program.status_text() == "Der er fundet 3 frimærke(r).", 5):
            problems.append("after a click on Danmark's bar the status bar says "
                            f"{program.status_text()!r}")
        program.shot("listed")

    click(next(node for node in program.open_menu("Funktioner")
               if node.name == "Mangelliste..."))
    wait_for("the want list", lambda: find_all(window, "table", "Mangelliste"))
    click(find(window, "push button", "Udskriv..."))
    text, _ = save_preview_pdf(program, desktop, "mangelliste.pdf")
    for part in ("Statistik: Mangelliste", "Danmark", "Facit 2 Skib", "AFA 4 Ørn",
                 "AFA Mangler: 2-3", "Side 1"):
        if part not in text:
            problems.append(f"the want list's PDF lacks {part!r}: {text!r}")
    click(next(node for node in program.open_menu("Funktioner")
               if node.name == "Bytteliste..."))
    wait_for("the swap list", lambda: find_all(window, "table", "Bytteliste"))
    click(find(window, "push button", "Udskriv..."))
    text, _ = save_preview_pdf(program, desktop, "bytteliste.pdf")
    # The overview lists Danmark's stamps since the click, and the lists follow it.
    for part in ("Statistik: Bytteliste", "Danmark AFA 1 Svane 1 0 0 10.00", "Side 1"):
        if part not in text:
            problems.append(f"the swap list's PDF lacks {part!r}: {text!r}")
    if "Åland" in text:
        problems.append(f"the swap list holds Åland, which the overview does not list: {text!r}")
    program.close_by_window_manager()
    fail_if(problems)
    return "2 bars, a click listed Danmark's 3 stamps; want and swap lists read back from PDF"


@check("print-pdf")
def check_print_pdf(desktop):
    """Udskrivning on the overview opens the preview; "Gem som PDF..." there, with the
    suggested name taken by the keyboard, writes the list as an A4 landscape PDF whose text,
    read back, holds the title, the stamps' columns with their amounts as the mask writes
    them, the totals and the page number. With stamps of two countries, "AFA 1" of Danmark
    and of Færøerne, each line begins with its country."""
    problems = []
    program = desktop.program("print-pdf")
    with program.table("Tmb_Mark.DB") as db:
        db.execute("UPDATE Tmb_Mark SET Aarstal = 1905, Ubrugt = 3, VaerdiUbrugt = 1234.5, "
                   "Stemplet = 0 WHERE Num = 1")
        db.execute("UPDATE Tmb_Mark SET Aarstal = 1920, Stemplet = 2, VaerdiStemplet = 0.125 "
                   "WHERE Num = 2")
        db.execute("INSERT INTO Tmb_Mark (Land, Katalog, Katalognr, Paalydende, Aarstal) "
                   "VALUES ('Færøerne', 'AFA', '1', '5', 1975)")
    with program.table("Tmb_Land.db") as db:
        db.execute("INSERT INTO Tmb_Land (Land) VALUES ('Færøerne')")
    program.start()
    program.wait_main_window()
    program.open_page("Oversigt")
    wait_for("the overview's count", lambda: "fundet" in program.status_text())
    click(program.find("menu item", "Udskrivning"))
    save = wait_for("the preview", lambda: next(
        (node for node in program.find_all("push button", "Gem som PDF...") if showing(node)),
        None))
    program.shot("preview")
    click(save)
    wait_titled(program, "Gem som PDF", "the save dialog")
    key("Return")  # the suggested name in the documents folder
    home = Path(desktop.env["HOME"])
    pdf = wait_for("the PDF", lambda: next(iter(sorted(home.glob("Albumino *.pdf"))), None),
                   timeout=30)
    program.shot("saved")
    key("Escape")  # closes the preview
    program.close_by_window_manager()

    info = run("pdfinfo", str(pdf))
    if not re.search(r"Pages:\s+1\b", info) or "842 x 595" not in info:
        problems.append(f"pdfinfo reads {info!r}")
    text = " ".join(run("pdftotext", "-layout", str(pdf), "-").split())
    run("pdftoppm", "-png", "-r", "60", "-singlefile", str(pdf),
        str(desktop.shots / f"{program.name}-page"))
    for part in ("Albumino", "Alle lande", "Land Katalog Katalognr.", "Danmark AFA 1 10",
                 "Danmark Facit 2 20", "Færøerne AFA 1 5", "1905", "1920", "1975",
                 "kr 3,703.50", "kr .00", "kr .25", "Antal i alt: 3", "Side 1"):
        if part not in text:
            problems.append(f"the PDF lacks {part!r}: {text!r}")
    fail_if(problems)
    return f"preview, save dialog by keyboard, {pdf.name} read back: 1 A4 landscape page"


# --- running ----------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program_folder", help="the installed program folder to copy")
    parser.add_argument("checks", nargs="*", metavar="CHECK",
                        help=f"checks to run, all when none: {', '.join(CHECKS)}")
    arguments = parser.parse_args()
    unknown = [name for name in arguments.checks if name not in CHECKS]
    if unknown:
        parser.error(f"unknown checks: {', '.join(unknown)}")
    shots = os.environ.get("ALBUMINO_DESKTOP_SHOTS") or tempfile.mkdtemp(
        prefix="albumino-desktop-shots-")

    selected = arguments.checks or list(CHECKS)
    failed = 0
    started = time.monotonic()
    with Desktop(arguments.program_folder, shots) as desktop:
        for name in selected:
            began = time.monotonic()
            try:
                summary = CHECKS[name](desktop)
                print(f"PASS {name} ({time.monotonic() - began:.1f} s): {summary}", flush=True)
            except CheckSkipped as reason:
                print(f"SKIP {name}: {reason}", flush=True)
            except Exception as error:
                failed += 1
                reason = error if isinstance(error, CheckFailure) else repr(error)
                print(f"FAIL {name} ({time.monotonic() - began:.1f} s): {reason}", flush=True)
            finally:
                desktop.stop_programs()
    print(f"screenshots in {shots}")
    print(f"{len(selected) - failed} passed, {failed} failed "
          f"({time.monotonic() - started:.0f} s)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
