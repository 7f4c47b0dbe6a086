"""What the tests of real windows under X share: the SDL2 program's GUI tests
and the Windows program's tests under Wine.

- an X server of a test's own (Xvfb), and waiting for things to happen;
- a Desk on a display: windows found by exact title, focus, keys through
  xdotool, closing a window as a window manager does, screenshots;
- pictures: sampling back to the handheld's 240 x 160, the frame digest the
  capture tool logs (FNV-1a 64 of the frame buffer), the capture's state log
  read by column name, and the intro's length as the capture tool reports it;
- the product's words (window titles, message texts), read from the header
  the program takes them from.
"""

import csv
import ctypes
import json
import os
import re
import select
import signal
import subprocess
import threading
import time
import traceback

from Xlib import X, Xatom, display as xdisplay, error as xerror, protocol
from Xlib.ext import record

CONVERT = "/usr/bin/convert"
# The picture's size, written once for the program and the page.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "hw", "handheld.json"),
          encoding="utf-8") as _f:
    _handheld = json.load(_f)["int"]
SCREEN_WIDTH, SCREEN_HEIGHT = _handheld["screen_width"], _handheld["screen_height"]
# Frames run past the end of the intro when a test wants the whole intro.
AFTER_INTRO = 20

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run_case(name, body, explain=lambda: None, finish=lambda failed: None):
    """Runs a test case: prints FAILED with its failure (and what explain()
    adds), or the trace of an error; finish(failed) runs either way. Prints
    the outcome and returns the exit code."""
    failed = True
    try:
        body()
        failed = False
    except Failure as failure:
        print(f"FAILED: {failure}")
        explain()
    except Exception:
        traceback.print_exc()
    finally:
        finish(failed)
    print(f"{name}: {'failed' if failed else 'passed'}")
    return 1 if failed else 0


def wait_for(what, probe, timeout, interval=0.1):
    """Polls probe() until it returns something true; raises after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


def die_with_parent():
    """Runs in each child: it gets SIGTERM when the test process dies, so that
    a test killed by its timeout leaves no X server or program behind (Linux)."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def cpu_seconds(pid):
    """The processor time (user and system) a process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def shquote(text):
    return "'" + text.replace("'", "'\\''") + "'"


# ---------------------------------------------------------------------------
# The product's words.

def product_words(path=os.path.join(ROOT, "platform", "product_words.json")):
    """{name: value}: the product's words and sizes, where the program's come from."""
    with open(path, encoding="utf-8") as f:
        return json.load(f)


WORDS = product_words()


# ---------------------------------------------------------------------------
# The X server.

def start_xvfb(screen="1280x800x24"):
    """A private Xvfb: (process, display name). Xvfb picks a free display
    itself and reports its number on a pipe, so tests side by side never race
    for one."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,),
        preexec_fn=die_with_parent)
    os.close(write_end)
    reported = b""
    with os.fdopen(read_end, "rb") as pipe:
        ready, _, _ = select.select([pipe], [], [], 15)
        if ready:
            reported = pipe.readline()
    if not reported.strip().isdigit():
        process.kill()
        raise Failure("Xvfb did not report a display")
    number = int(reported)
    wait_for(f"the socket of display :{number}", lambda: os.path.exists(f"/tmp/.X11-unix/X{number}"), 10)
    return process, f":{number}"


def start_window_manager(display_name):
    """Debian's openbox on the display (fullscreen needs a window manager to
    grant it); returns once it has announced itself on the root window."""
    process = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=display_name),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    dpy = xdisplay.Display(display_name)
    try:
        check = dpy.intern_atom("_NET_SUPPORTING_WM_CHECK")

        def announced():
            if process.poll() is not None:
                raise Failure(f"openbox ended with {process.returncode}")
            return dpy.screen().root.get_full_property(check, X.AnyPropertyType) is not None
        wait_for("the window manager", announced, 15)
    finally:
        dpy.close()
    return process


def merge_resources(display_name, text):
    """Adds lines such as 'Xft.dpi: 144' to the display's resource database,
    as a desktop states its scale."""
    subprocess.run(["xrdb", "-merge"], input=text, text=True, check=True, timeout=30,
                   env=dict(os.environ, DISPLAY=display_name))


class BellWatch:
    """Counts the bells any client of the display rings (core Bell requests,
    seen through the RECORD extension), from creation until stop()."""

    BELL_REQUEST = 104

    def __init__(self, display_name):
        self.count = 0
        self.dpy = xdisplay.Display(display_name)
        self.control = xdisplay.Display(display_name)
        expect(self.dpy.has_extension("RECORD"), "the X server has no RECORD extension")
        self.context = self.dpy.record_create_context(0, [record.AllClients], [{
            "core_requests": (self.BELL_REQUEST, self.BELL_REQUEST), "core_replies": (0, 0),
            "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0),
            "device_events": (0, 0), "errors": (0, 0), "client_started": False, "client_died": False}])
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()
        time.sleep(0.2)  # the context is enabled by then

    def _run(self):
        def seen(reply):
            if reply.category == record.FromClient and reply.data and reply.data[0] == self.BELL_REQUEST:
                self.count += 1
        try:
            self.dpy.record_enable_context(self.context, seen)
        except Exception:
            pass  # disabled by stop()

    def stop(self):
        try:
            self.control.record_disable_context(self.context)
            self.control.flush()
            self.thread.join(5)
            self.control.record_free_context(self.context)
            self.control.close()
        except Exception:
            pass


def stop_process(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Desk:
    """Windows on one X display, acted on as a user (and a window manager)
    would: by title, with real key presses, read back as pictures."""

    def __init__(self, display_name):
        self.display_name = display_name
        self.dpy = wait_for("a connection to the X server", self._connect, 10)

    def _connect(self):
        try:
            return xdisplay.Display(self.display_name)
        except Exception:
            return None

    def env(self):
        return dict(os.environ, DISPLAY=self.display_name)

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    # ---- windows
    def windows_titled(self, title):
        """Every window whose title is exactly `title`, from _NET_WM_NAME (UTF-8,
        as SDL's message boxes set it) or WM_NAME."""
        net_name = self.dpy.intern_atom("_NET_WM_NAME")
        utf8 = self.dpy.intern_atom("UTF8_STRING")
        found, pending = [], [self.dpy.screen().root]
        while pending:
            w = pending.pop()
            try:
                names = []
                prop = w.get_full_property(net_name, utf8)
                if prop is not None:
                    names.append(bytes(prop.value).decode("utf-8", "replace"))
                prop = w.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
                if prop is not None:
                    value = prop.value
                    names.append(value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value))
                if title in names:
                    found.append(w.id)
                pending.extend(w.query_tree().children)
            except xerror.XError:
                continue  # the window went away while we looked
        return found

    def visible_window(self, title):
        return next((w for w in self.windows_titled(title) if self.viewable(w)), None)

    def find_window(self, title, timeout=15, alive=None):
        """Waits for a shown window titled exactly `title`; alive(what), when
        given, fails early when the program under test has ended."""
        def probe():
            if alive:
                alive(f"window {title!r}")
            return self.visible_window(title)
        return wait_for(f"a window titled {title!r}", probe, timeout, 0.25)

    def wait_window_gone(self, title, timeout=20):
        wait_for(f"the window {title!r} to close", lambda: self.visible_window(title) is None, timeout)

    def visible_titles(self):
        out = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        return [self.xdotool("getwindowname", wid, check=False).strip() for wid in out.split()]

    def viewable(self, window):
        try:
            return self.dpy.create_resource_object("window", window).get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def window_gone(self, window):
        return not self.viewable(window)

    def transient_for(self, window):
        owner = self.dpy.create_resource_object("window", window).get_wm_transient_for()
        return owner.id if owner else None

    def geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        w = self.dpy.create_resource_object("window", window)
        g = w.get_geometry()
        at = w.translate_coords(self.dpy.screen().root, 0, 0)
        return -at.x, -at.y, g.width, g.height

    def size(self, window):
        g = self.dpy.create_resource_object("window", window).get_geometry()
        return g.width, g.height

    def resize(self, window, width, height):
        self.xdotool("windowsize", str(window), str(width), str(height))

    def close(self, window):
        """Asks the window to close as a window manager's close button does."""
        w = self.dpy.create_resource_object("window", window)
        protocols = self.dpy.intern_atom("WM_PROTOCOLS")
        delete = self.dpy.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(event, event_mask=X.NoEventMask)
        self.dpy.flush()

    def cover_briefly(self, x, y, width, height, seconds=0.5):
        """Maps a plain white window over the rectangle for a moment, then
        removes it: whatever lies below gets an exposure to repaint."""
        screen = self.dpy.screen()
        cover = screen.root.create_window(x, y, width, height, 0, screen.root_depth,
                                          background_pixel=screen.white_pixel, override_redirect=True)
        cover.map()
        self.dpy.sync()
        time.sleep(seconds)
        cover.destroy()
        self.dpy.sync()

    # ---- keys
    def focus(self, window):
        self.xdotool("windowfocus", "--sync", str(window))

    def keys(self, *args):
        self.xdotool(*args)

    def activate(self, window):
        """Focus under a window manager: the window raised and given the keyboard."""
        self.xdotool("windowactivate", "--sync", str(window))

    def hold_chord(self, window, *keys, seconds=0.3, activate=False):
        """Keys pressed in order, held together, released in reverse order."""
        if activate:
            self.activate(window)
        else:
            self.focus(window)
        for key in keys:
            self.xdotool("keydown", key)
        time.sleep(seconds)
        for key in reversed(keys):
            self.xdotool("keyup", key)

    def pointer_hidden(self):
        """1 when the pointer shown now is wholly transparent (a hidden one)."""
        self.dpy.xfixes_query_version()
        image = self.dpy.xfixes_get_cursor_image(self.dpy.screen().root)
        return not any(pixel >> 24 for pixel in image.cursor_image)

    def press(self, window, key):
        self.focus(window)
        self.xdotool("key", key)

    def hold_key(self, window, key, seconds=0.3):
        """A real key press held for several frames (a synthetic event is missed)."""
        self.focus(window)
        self.xdotool("keydown", key)
        time.sleep(seconds)  # the length of the press, not a wait for the program
        self.xdotool("keyup", key)

    def dismiss_box(self, title, timeout=15, alive=None):
        """Finds a message box by its title and presses Return in it."""
        box = self.find_window(title, timeout, alive)
        self.press(box, "Return")
        wait_for(f"the box {title!r} to close", lambda: self.window_gone(box), 10)

    # ---- pictures
    def screenshot(self, window, save_as=None):
        """The window's pixels as an Image (read with XGetImage); kept as a PNG
        at save_as when given."""
        width, height = self.size(window)
        image = self.dpy.create_resource_object("window", window).get_image(
            0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        if isinstance(data, str):
            data = data.encode("latin-1")
        stride = len(data) // height
        rgb = bytearray(width * height * 3)
        for y in range(height):
            row = data[y * stride:y * stride + width * 4]  # 32-bit pixels, blue in the lowest byte
            out = rgb[y * width * 3:(y + 1) * width * 3]
            out[0::3] = row[2::4]
            out[1::3] = row[1::4]
            out[2::3] = row[0::4]
            rgb[y * width * 3:(y + 1) * width * 3] = out
        shot = Image(width, height, bytes(rgb))
        if save_as:
            shot.save_png(save_as)
        return shot

    def sampled(self, window, columns=SCREEN_WIDTH, rows=SCREEN_HEIGHT):
        """The client area sampled at the centre of each of columns x rows
        cells, as RGB bytes: by default the source picture when it is
        stretched over the whole area."""
        return self.screenshot(window).sample(columns, rows).rgb

    def close_connection(self):
        try:
            self.dpy.close()
        except Exception:
            pass  # the server may already be gone


class Image:
    """8-bit RGB pixels, row by row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_png(path):
        rgb = subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                             timeout=60).stdout
        size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path], capture_output=True, check=True,
                              text=True, timeout=60).stdout.split()
        return Image(int(size[0]), int(size[1]), rgb)

    def save_png(self, path):
        subprocess.run([CONVERT, "-size", f"{self.width}x{self.height}", "-depth", "8", "rgb:-", "png:" + path],
                       input=self.rgb, check=True, timeout=60)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def sample(self, width, height):
        """The picture seen at width x height: the pixel nearest each cell's centre."""
        out = bytearray()
        for y in range(height):
            sy = min(self.height - 1, int((y + 0.5) * self.height / height))
            row = sy * self.width
            for x in range(width):
                i = (row + min(self.width - 1, int((x + 0.5) * self.width / width))) * 3
                out += self.rgb[i:i + 3]
        return Image(width, height, bytes(out))

    def frame_digest(self):
        return picture_digest(self.rgb)

    def crop(self, x, y, width, height):
        row_bytes = self.width * 3
        rows = [self.rgb[(y + r) * row_bytes + x * 3:(y + r) * row_bytes + (x + width) * 3] for r in range(height)]
        return Image(width, height, b"".join(rows))

    def uniform_blocks(self, size):
        """1 when the picture is made of size x size blocks of one colour each."""
        row_bytes = self.width * 3
        for by in range(0, self.height, size):
            for bx in range(0, self.width, size):
                first = self.rgb[by * row_bytes + bx * 3:by * row_bytes + bx * 3 + 3]
                for y in range(by, min(by + size, self.height)):
                    row = self.rgb[y * row_bytes + bx * 3:y * row_bytes + min(bx + size, self.width) * 3]
                    if row != first * (len(row) // 3):
                        return False
        return True

    def picture_in(self, area, scale):
        """The 240 x 160 picture shown in area (x, y, width, height) when it is
        there in uniform scale x scale blocks, not black, with black all around
        it (as in fullscreen); else None."""
        x, y, width, height = area
        if self.is_black() or not self.black_outside(x, y, width, height):
            return None
        picture = self.crop(x, y, width, height)
        return picture.sample(SCREEN_WIDTH, SCREEN_HEIGHT) if picture.uniform_blocks(scale) else None

    def black_outside(self, x, y, width, height):
        """1 when every pixel outside the rectangle is black."""
        row_bytes = self.width * 3
        for row in range(self.height):
            line = self.rgb[row * row_bytes:(row + 1) * row_bytes]
            if y <= row < y + height:
                if any(line[:x * 3]) or any(line[(x + width) * 3:]):
                    return False
            elif any(line):
                return False
        return True

    def is_black(self):
        return not any(self.rgb)

    def differences(self, other):
        if (self.width, self.height) != (other.width, other.height):
            return self.width * self.height
        return differing_pixels(self.rgb, other.rgb)


def fnv1a_64(data):
    value = 0xcbf29ce484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return value


def picture_digest(rgb):
    """The capture's digest of the frame buffer that shows this RGB picture:
    FNV-1a 64 of its 32-bit 0x00RRGGBB pixels, little-endian."""
    words = bytearray(len(rgb) // 3 * 4)
    words[0::4] = rgb[2::3]
    words[1::4] = rgb[1::3]
    words[2::4] = rgb[0::3]
    return fnv1a_64(words)


BLACK_DIGEST = picture_digest(bytes(SCREEN_WIDTH * SCREEN_HEIGHT * 3))


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


# ---------------------------------------------------------------------------
# The capture tool.

def run_capture(capture, *args, timeout=300):
    result = subprocess.run([capture, *args], capture_output=True, text=True, timeout=timeout)
    if result.returncode != 0:
        raise Failure(f"orvalis-capture {' '.join(args)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def intro_length(capture, rom):
    """The frame on which the intro has ended, as the capture tool reports it."""
    return int(run_capture(capture, "--rom", rom, "--trust-image", "--intro-length").strip())


def whole_intro_frames(capture, rom):
    """Enough frames for the whole intro and a few black ones after it."""
    return intro_length(capture, rom) + AFTER_INTRO


def read_state_log(path):
    """The capture's state log, a dict per frame by column name, numbers as
    ints (dispcnt and digest from hex); frames 1, 2, 3, ... in order."""
    rows = []
    with open(path, newline="") as f:
        for row in csv.DictReader(f):
            rows.append({name: int(value, 16) if name in ("dispcnt", "digest") else int(value)
                         for name, value in row.items()})
    expect(rows and [r["frame"] for r in rows] == list(range(1, len(rows) + 1)),
           f"the state log {path} does not list frames 1, 2, 3, ...")
    return rows


def picture_timeline(capture, rom, frames, directory):
    """Both pictures of the headless run over frames 1..frames: its state-log
    rows for the sprite layer, and {frame: digest} of the whole display."""
    os.makedirs(directory, exist_ok=True)
    logs = {}
    for picture in ("sprites", "whole"):
        logs[picture] = os.path.join(directory, f"states-{picture}.csv")
        run_capture(capture, "--rom", rom, "--trust-image", "--frames", str(frames), "--picture", picture,
                    "--state-log", logs[picture])
    rows = read_state_log(logs["sprites"])
    whole = {row["frame"]: row["digest"] for row in read_state_log(logs["whole"])}
    expect(len(rows) == frames and len(whole) == frames, "the capture did not log every frame")
    return rows, whole


def scene_frames(rows, scene_index):
    """The frames of an intro scene (in the scene stage) in a state log."""
    return [r["frame"] for r in rows if (r["game_mode"], r["mode_stage"], r["scene_index"]) == (1, 2, scene_index)]


def frame_list(numbers):
    """Ascending frame numbers as the capture's list: 25-40,60,..."""
    runs = []
    for n in numbers:
        if runs and n == runs[-1][1] + 1:
            runs[-1][1] = n
        else:
            runs.append([n, n])
    return ",".join(f"{a}-{b}" if a != b else str(a) for a, b in runs)


# ---- the frame clock
PRESENT_LOG_VARIABLE = "ORVALIS_PRESENT_LOG"
# How far off the handheld's rate a run may be, written once for every harness.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "rate_tolerance.json"), encoding="utf-8") as _f:
    RATE_TOLERANCE_PPM = json.load(_f)["rate_tolerance_ppm"]


# scripts/measure-pacing sets it: the rate tests then play the whole intro and
# report on all of it.
MEASURE_INTRO = bool(os.environ.get("ORVALIS_MEASURE_INTRO"))


def pacing_report(release_dir, log, last=300):
    """The native orvalis-pacing-report on a run's present log, over its last
    `last` frames (all with None): (the report, its rate error in ppm, the
    clock's restarts)."""
    result = subprocess.run([os.path.join(release_dir, "orvalis-pacing-report"),
                             *(["--last", str(last)] if last else []), log],
                            capture_output=True, text=True, timeout=60)
    expect(result.returncode == 0, f"orvalis-pacing-report failed on {log}: {result.stderr.strip()}")
    text = result.stdout
    return text, int(re.search(r"\(([+-]\d+) ppm", text).group(1)), int(re.search(r"restarts: (\d+)", text).group(1))


def seconds_to_play(capture, rom):
    """How long to let the program run: 300 frames and more, or the whole
    intro and a second when measuring."""
    frames = intro_length(capture, rom) if MEASURE_INTRO else 300
    return frames * 0.0175 + 1.5  # a frame lasts under 17.5 ms at the handheld's rate


# The most processor time a desktop program may use while it plays, as a
# share of one core over 300 frames. Measured here: 5 % for the SDL2 program
# under Xvfb, 7 % for the Windows program under Wine; a wait that spins
# through the frame uses all of it (100 %).
PLAYING_PROCESSOR_SHARE = 0.25


def processes_named(name):
    """The pids of the processes whose command line holds name."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if name.encode() in f.read():
                        pids.append(int(entry))
            except OSError:
                pass
    return pids


def expect_playing_processor_share(pids, what, frames=300):
    """The processes together use at most PLAYING_PROCESSOR_SHARE of one core
    over `frames` of the handheld's frames of playing."""
    expect(pids, f"{what}: no process to measure")
    before = sum(cpu_seconds(pid) for pid in pids)
    started = time.monotonic()
    time.sleep(frames * 280896 / 16777216)
    share = (sum(cpu_seconds(pid) for pid in pids) - before) / (time.monotonic() - started)
    print(f"{what}: {share * 100:.1f} % of one core while playing {frames} frames")
    expect(share <= PLAYING_PROCESSOR_SHARE,
           f"{what} used {share * 100:.0f} % of one core while playing (at most {PLAYING_PROCESSOR_SHARE * 100:.0f} %)")


def expect_handheld_rate(release_dir, log, what):
    """The frames of the run's last 300 presents kept the handheld's rate
    (measuring, the report on the whole run is printed first)."""
    if MEASURE_INTRO:
        print(f"{what}, the whole run:\n{pacing_report(release_dir, log, None)[0].rstrip()}")
    text, ppm, restarts = pacing_report(release_dir, log)
    print(f"{what}:\n{text.rstrip()}")
    expect(abs(ppm) <= RATE_TOLERANCE_PPM, f"{what}: the game ran {ppm:+d} ppm off the handheld's rate")
    return restarts
