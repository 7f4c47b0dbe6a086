#!/usr/bin/python3
"""Runs the cross-built orvalis.exe under Wine in an X server and checks it the
way a user sees it: windows found by their titles, keys typed into the focused
window, pixels read back from the client area.

Needs, from the environment (scripts/test-windows sets them up once a run):
WINEPREFIX (a prepared prefix), DISPLAY (an X server without a window
manager) and ORVALIS_WINE_TMP (a scratch directory for this run).
"""

import argparse
import contextlib
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))

from xharness import (PRESENT_LOG_VARIABLE, SCREEN_HEIGHT as HEIGHT, SCREEN_WIDTH as WIDTH, WORDS,  # noqa: E402
                      BellWatch, Desk, Failure, differing_pixels, expect, expect_handheld_rate,
                      expect_playing_processor_share, frame_list, processes_named,
                      seconds_to_play, picture_digest, picture_timeline, read_state_log,
                      run_capture, scene_frames, wait_for, whole_intro_frames)

POLL = 0.1

DIALOG_TITLE = WORDS["product_chooser_title"]
WINDOW_TITLE = WORDS["product_window_title"]
NOTICE_TITLE = WORDS["product_no_image_caption"]
NOTICE_TEXT = WORDS["product_no_image_text"]
WRONG_SIZE_TITLE = WORDS["product_wrong_size_caption"]
ROM_SIZE = 8388608

_desk = None


def Screen():
    """The X display the Wine programs show their windows on (one per run)."""
    global _desk
    if _desk is None:
        _desk = Desk(os.environ["DISPLAY"])
    return _desk


def wait_window(title, timeout=30):
    return Screen().find_window(title, timeout)


def wait_window_gone(title, timeout=20):
    Screen().wait_window_gone(title, timeout)


def focus(window):
    Screen().focus(window)


def xdotool(*args, check=True):
    return Screen().xdotool(*args, check=check)


def press(window, key):
    Screen().press(window, key)


def hold(window, key, seconds=0.3):
    Screen().hold_key(window, key, seconds)


def windows_path(unix_path):
    """The path as Wine's Z: drive names it."""
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def type_path(window, unix_path, title=DIALOG_TITLE):
    """Types the path as a Z: path into the file dialog and accepts it; types
    it once more if the dialog is still open (keys typed while the dialog was
    still setting itself up can be lost)."""
    for attempt in range(2):
        focus(window)
        xdotool("key", "Home", "shift+End", "BackSpace")
        xdotool("type", "--delay", "20", windows_path(unix_path))
        xdotool("key", "Return")
        try:
            wait_window_gone(title, 10)
            return
        except Failure:
            if attempt == 1:
                raise Failure(f'the dialog "{title}" did not accept {unix_path}; windows shown: '
                              f"{Screen().visible_titles()}")


def is_black(picture):
    return not any(picture)


class Program:
    """One run of a Windows program under Wine; message box texts come from
    Wine's msgbox trace on standard error."""

    def __init__(self, exe, *args, name="orvalis", overrides="", env=None):
        self.log_path = os.path.join(os.environ["ORVALIS_WINE_TMP"], f"{name}-{os.getpid()}.log")
        self.log = open(self.log_path, "wb")
        # A UTF-8 locale that every system has, so that Unix paths reach Wine unchanged.
        env = dict(os.environ, WINEDEBUG="-all,trace+msgbox", WINEDLLOVERRIDES="mscoree,mshtml=" + overrides,
                   LC_ALL="C.UTF-8", **(env or {}))
        self.process = subprocess.Popen(["wine", exe, *args], stdout=self.log, stderr=subprocess.STDOUT,
                                        env=env, start_new_session=True)

    def message_texts(self):
        with open(self.log_path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
        found = re.findall(r'trace:msgbox:MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"', text)
        return [decode_wine_string(s) for s in found]

    def wait_message(self, index, timeout=20):
        texts = wait_for(f"message box text #{index + 1}",
                         lambda: (lambda t: t if len(t) > index else None)(self.message_texts()), timeout)
        return texts[index]

    def wait_exit(self, timeout=30):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not exit within {timeout} s")

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 9)
            except ProcessLookupError:
                pass
            self.process.wait()
        self.log.close()

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")


def decode_wine_string(s):
    escapes = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}
    out, i = [], 0
    while i < len(s):
        if s[i] == "\\" and i + 1 < len(s):
            c = s[i + 1]
            if c in escapes:
                out.append(escapes[c])
                i += 2
                continue
            if c == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", s[i + 2:])
                if m:
                    out.append(chr(int(m.group(0), 16)))
                    i += 2 + len(m.group(0))
                    continue
        out.append(s[i])
        i += 1
    return "".join(out)


def expect_text(got, want, what):
    expect(got == want, f"{what}: expected {want!r}, got {got!r}")


def transient_for(screen, window_id):
    return screen.transient_for(window_id)


def dismiss_notice(program, screen, main_window, index):
    """The closing notice: over the main window, its two sentences; Return ends it."""
    box = wait_window(NOTICE_TITLE)
    expect_text(program.wait_message(index), NOTICE_TEXT, "the notice's text")
    owner = transient_for(screen, box)
    expect(owner == main_window, f"the notice should be owned by the main window {main_window:#x}, "
                                 f"its owner is {owner!r}")
    press(box, "Return")
    wait_window_gone(NOTICE_TITLE)


# ---------------------------------------------------------------------------
# Reference frames from the native headless capture of the same cartridge.

class Reference:
    """The headless program's run of the demo cartridge: a state-log row per
    presented frame (frame n is the picture of loop pass n, with a digest of
    its frame buffer) and the pictures of every frame that shows sprites."""

    def __init__(self, release_dir, frames=None):
        self.rom = os.path.join(release_dir, "orvalis-demo.gba")
        capture = os.path.join(release_dir, "orvalis-capture")
        expect(os.path.isfile(self.rom), f"no demo cartridge at {self.rom}")
        expect(os.access(capture, os.X_OK), f"no capture tool at {capture}")
        frames = frames or whole_intro_frames(capture, self.rom)
        directory = os.path.join(os.environ["ORVALIS_WINE_TMP"], "capture")
        os.makedirs(directory, exist_ok=True)
        log = os.path.join(directory, "state.csv")
        if not os.path.isfile(log):
            run_capture(capture, "--rom", self.rom, "--trust-image", "--frames", str(frames), "--state-log",
                        log + ".part")
            os.replace(log + ".part", log)
        self.rows = read_state_log(log)
        black = picture_digest(bytes(WIDTH * HEIGHT * 3))
        self.shown = [r["frame"] for r in self.rows if r["digest"] != black]
        expect(self.shown, "the capture shows no sprites at all")
        self.digests = {r["frame"]: r["digest"] for r in self.rows}

        raw_path = os.path.join(directory, "shown.rgb")
        if not os.path.isfile(raw_path):
            png_dir = os.path.join(directory, "png")
            os.makedirs(png_dir, exist_ok=True)
            run_capture(capture, "--rom", self.rom, "--trust-image", "--frames", str(self.shown[-1]),
                        "--png-dir", png_dir,
                        "--png-frames", frame_list(self.shown))
            pngs = sorted((f for f in os.listdir(png_dir) if f.endswith(".png")),
                          key=lambda f: int(re.findall(r"\d+", f)[-1]))
            expect(len(pngs) == len(self.shown), f"the capture wrote {len(pngs)} PNGs, "
                                                 f"expected {len(self.shown)}")
            raw = subprocess.run(["/usr/bin/convert", *[os.path.join(png_dir, p) for p in pngs],
                                  "-depth", "8", "rgb:-"], check=True, capture_output=True,
                                 timeout=300).stdout
            with open(raw_path + ".part", "wb") as f:
                f.write(raw)
            os.replace(raw_path + ".part", raw_path)
        with open(raw_path, "rb") as f:
            raw = f.read()
        size = WIDTH * HEIGHT * 3
        expect(len(raw) == len(self.shown) * size, "the capture's pictures have the wrong size")
        self.pictures = {n: raw[i * size:(i + 1) * size] for i, n in enumerate(self.shown)}
        # The pictures and the log describe the same frames.
        for n in (self.shown[0], self.shown[-1]):
            expect(picture_digest(self.pictures[n]) == self.digests[n],
                   f"the PNG of frame {n} does not match the state log's digest")

    def scene_frames(self, scene_index):
        """The frames of an intro scene that show sprites."""
        return [n for n in self.shown if self.rows[n - 1]["mode_stage"] == 2
                and self.rows[n - 1]["scene_index"] == scene_index]

    def shown_run(self, first):
        """How many frames from frame first on show sprites without a break."""
        shown = set(self.shown)
        n = first
        while n in shown:
            n += 1
        return n - first

    def match(self, picture, numbers):
        for n in numbers:
            if self.pictures[n] == picture:
                return n
        return None

    def closest(self, picture, numbers):
        best = min(numbers, key=lambda n: differing_pixels(self.pictures[n], picture))
        return best, differing_pixels(self.pictures[best], picture)

    def palette(self):
        colours = set()
        for picture in self.pictures.values():
            colours.update(picture[i:i + 3] for i in range(0, len(picture), 3))
        return colours


def wait_matching(screen, window, reference, numbers, timeout):
    """Polls screenshots until one equals a reference frame of the given set.
    A shot can be taken while a frame is being drawn, so several are tried."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        picture = screen.sampled(window)
        if not is_black(picture):
            n = reference.match(picture, numbers)
            if n:
                return n, picture
            last = picture
        time.sleep(POLL / 2)
    if last is None:
        raise Failure(f"the picture stayed black for {timeout} s")
    n, count = reference.closest(last, numbers)
    raise Failure(f"no screenshot equalled a reference frame; the last one differs from its closest, "
                  f"frame {n}, in {count} of {WIDTH * HEIGHT} pixels")


# ---------------------------------------------------------------------------
# The tests.

def test_sha1(args):
    block = bytes(i & 0xFF for i in range(0x800000))
    program = Program(os.path.join(args.windows_dir, "orvalis-sha1-test.exe"),
                      hashlib.sha1(block).hexdigest(), name="sha1")
    try:
        code = program.wait_exit(60)
    finally:
        program.stop()
    print(program.output())
    expect(code == 0, f"orvalis-sha1-test.exe exited with {code}")


def start_main(args, screen):
    program = Program(os.path.join(args.windows_dir, "orvalis.exe"))
    main_window = wait_window(WINDOW_TITLE)
    dialog = wait_window(DIALOG_TITLE)
    return program, main_window, dialog


def cancel_to_the_end(program, screen, main_window, dialog):
    """The chooser cancelled with Escape, then the notice; the program ends with 0."""
    press(dialog, "Escape")
    wait_window_gone(DIALOG_TITLE)
    dismiss_notice(program, screen, main_window, 0)
    code = program.wait_exit()
    expect(code == 0, f"exit code {code}, expected 0")


def test_cancel(args):
    """The chooser belongs to the main window (modal over it, so the window
    takes no input while it is open). Cancelled, the notice follows and the
    program ends."""
    screen = Screen()
    program, main_window, dialog = start_main(args, screen)
    try:
        expect(transient_for(screen, dialog) == main_window, "the chooser does not belong to the main window")
        cancel_to_the_end(program, screen, main_window, dialog)
        expect(len(program.message_texts()) == 1, f"expected one message box, got {program.message_texts()}")
    finally:
        program.stop()


def test_wrong_size(args):
    path = os.path.join(os.environ["ORVALIS_WINE_TMP"], "one-byte-too-long.gba")
    with open(path, "wb") as f:
        f.truncate(ROM_SIZE + 1)
    screen = Screen()
    program, main_window, dialog = start_main(args, screen)
    try:
        type_path(dialog, path)
        box = wait_window(WRONG_SIZE_TITLE)
        expect_text(program.wait_message(0), WORDS["product_wrong_size_text"].replace("%lld", str(ROM_SIZE + 1))
                    .replace("%u", str(ROM_SIZE)), "the loader's message")
        expect(transient_for(screen, box) == main_window, "the loader's message does not belong to the main window")
        press(box, "Return")
        wait_window_gone(WRONG_SIZE_TITLE)
        dismiss_notice(program, screen, main_window, 1)
        code = program.wait_exit()
        expect(code == 0, f"exit code {code}, expected 0")
    finally:
        program.stop()


def test_unicode_path(args):
    """A path of Cyrillic and Chinese names longer than Windows' old 260
    units opens through the program's own file function, from the UTF-8 the
    wide file dialog hands over. (Wine's dialog takes no such names typed by
    xdotool, so a probe takes the path as Unicode from its command line.)"""
    folder = os.environ["ORVALIS_WINE_TMP"]
    for i in range(12):
        folder = os.path.join(folder, f"\u041f\u0430\u043f\u043a\u0430-{i}-\u6587\u4ef6\u5939-\u0434\u0430\u043d\u043d\u044b\u0435")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "\u0438\u0433\u0440\u0430-\u6e38\u620f.gba")
    with open(path, "wb") as f:
        f.write(b"\x2a")
    program = Program(os.path.join(args.windows_dir, "orvalis-path-probe.exe"), windows_path(path),
                      name="path")
    try:
        code = program.wait_exit()
        out = program.output()
        length = int(re.search(r"length (\d+)", out).group(1)) if "length" in out else 0
        expect(length > 260, f"the test's path is only {length} units long")
        expect(code == 0 and "open ok, first byte 42" in out,
               f"the probe printed {out!r} and exited with {code}; expected the file opened and read")
    finally:
        program.stop()


def start_demo(args, screen, reference):
    program, main_window, dialog = start_main(args, screen)
    type_path(dialog, reference.rom)
    return program, main_window


def close_and_expect_exit(program, screen, main_window):
    screen.close(main_window)
    code = program.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")
    expect(program.message_texts() == [], f"unexpected message boxes: {program.message_texts()}")


def expect_stays_black(screen, window, seconds=1.5):
    """After a skip the picture stays black: the intro is over."""
    stop = time.monotonic() + seconds
    while time.monotonic() < stop:
        expect(is_black(screen.sampled(window)), "the picture showed sprites again after the skip")
        time.sleep(POLL)


def wait_sprites_after_black(screen, window, what, timeout):
    """Polls until sprites show; returns when the picture was last seen black
    before that, since they cannot have appeared earlier."""
    last_black = time.monotonic()
    deadline = last_black + timeout
    while True:
        taken = time.monotonic()
        if not is_black(screen.sampled(window)):
            return last_black
        last_black = taken
        expect(taken < deadline, f"{what} did not appear within {timeout} s")
        time.sleep(POLL / 4)


def test_play(args):
    reference = Reference(args.release_dir, args.frames)
    scene = reference.scene_frames(0)
    expect(scene, "the capture's first text scene shows nothing")
    later = [n for n in reference.shown if n > scene[-1]]
    expect(later and later[0] > scene[-1] + 1, "the capture shows no black gap after the first text scene")
    screen = Screen()
    program, main_window = start_demo(args, screen, reference)
    try:
        # The closed dialog's pixels linger until the window repaints; the
        # boot frames are black.
        wait_for("the black picture of the boot", lambda: is_black(screen.sampled(main_window)), 30)
        wait_sprites_after_black(screen, main_window, "the intro's text", 30)
        n, _ = wait_matching(screen, main_window, reference, scene, 5)
        print(f"screenshot equals headless frame {n} (first text scene shows frames {scene[0]}-{scene[-1]})")

        # Enter skips the intro: the picture turns black. It is pressed as
        # soon as the next scene's sprites show (after the black scenes
        # between). Every frame lasts at least 15 ms (a 16 ms sleep), so
        # black seen before the first black frame the intro would show by
        # itself proves the key was read.
        wait_for("the end of the first text scene", lambda: is_black(screen.sampled(main_window)), 10)
        last_black = wait_sprites_after_black(screen, main_window, "the next scene's sprites", 15)
        natural_end = last_black + reference.shown_run(later[0]) * 0.015
        hold(main_window, "Return")
        wait_for("the picture to turn black after Enter", lambda: is_black(screen.sampled(main_window)), 5)
        seen = time.monotonic()
        expect(seen < natural_end, f"the picture turned black {seen - natural_end:.2f} s after the scene "
                                   f"would have ended by itself; Enter was not seen")
        print(f"black {seen - last_black:.2f} s after the scene showed; it would show sprites for "
              f"{natural_end - last_black:.2f} s or more by itself")
        # ... and it stays black: the intro is over.
        expect_stays_black(screen, main_window)
        close_and_expect_exit(program, screen, main_window)
    finally:
        program.stop()


def test_picture(args):
    """F2 during the first text scene shows the whole display (scene 2's
    background, black in the sprite layer, at the moment the headless run
    shows it); F2 again gives the sprite layer back (scene 3's text on black)."""
    release = args.release_dir
    rom, capture = os.path.join(release, "orvalis-demo.gba"), os.path.join(release, "orvalis-capture")
    rows, whole = picture_timeline(capture, rom, args.frames or whole_intro_frames(capture, rom),
                                   os.path.join(os.environ["ORVALIS_WINE_TMP"], "pictures"))
    sprites = {r["frame"]: r["digest"] for r in rows}
    only_sprites = set(sprites.values()) - set(whole.values())
    text_0 = {sprites[n] for n in scene_frames(rows, 0)} & only_sprites
    # Scene 2's frames that show its background (its first frames show the backdrop alone).
    scene_2 = {whole[n] for n in scene_frames(rows, 2) if rows[n - 1]["dispcnt"] & 0x0F00}
    text_3 = {sprites[n] for n in scene_frames(rows, 3)} & only_sprites
    expect(text_0 and text_3 and scene_2, "the capture's scenes show nothing of their own")

    screen = Screen()
    program, main_window, dialog = start_main(args, screen)
    try:
        type_path(dialog, rom)

        def showing(pictures):
            expect(program.process.poll() is None, "the program ended during the intro")
            return picture_digest(screen.sampled(main_window)) in pictures
        wait_for("the sprite layer's first text scene", lambda: showing(text_0), 30, POLL / 4)
        hold(main_window, "F2")
        wait_for("scene 2's background in the whole display", lambda: showing(scene_2), 20, POLL / 4)
        shots = args.shots or os.environ.get("ORVALIS_WINE_SHOTS")
        if shots:
            os.makedirs(shots, exist_ok=True)
            screen.screenshot(main_window, os.path.join(shots, "wine-whole-display.png"))
        hold(main_window, "F2")
        wait_for("scene 3's text on black: the sprite layer again", lambda: showing(text_3), 20, POLL / 4)
        close_and_expect_exit(program, screen, main_window)
    finally:
        program.stop()


def test_zip_play(args):
    """The release zip as a Windows player gets it: unpacked, its program
    plays its own demo cartridge (a picture equal to a headless frame) and
    exits 0 when the window is closed."""
    import zipfile
    expect(args.zip and os.path.isfile(args.zip), f"no zip at {args.zip}")
    unpacked = os.path.join(os.environ["ORVALIS_WINE_TMP"], "zip")
    with zipfile.ZipFile(args.zip) as archive:
        archive.extractall(unpacked)
    (top,) = os.listdir(unpacked)
    folder = os.path.join(unpacked, top)
    reference = Reference(args.release_dir, args.frames)
    screen = Screen()
    program = Program(os.path.join(folder, "orvalis.exe"))
    try:
        main_window = wait_window(WINDOW_TITLE)
        type_path(wait_window(DIALOG_TITLE), os.path.join(folder, "orvalis-demo.gba"))
        n, _ = wait_matching(screen, main_window, reference, reference.shown, 30)
        print(f"the unpacked program shows headless frame {n} of the unpacked demo cartridge")
        close_and_expect_exit(program, screen, main_window)
    finally:
        program.stop()


def resize(screen, window, width, height):
    xdotool("windowsize", str(window), str(width), str(height))
    wait_for(f"the client area to become {width} x {height}", lambda: screen.size(window) == (width, height), 10)


def test_window_size(args):
    reference = Reference(args.release_dir, args.frames)
    shown = reference.shown
    screen = Screen()
    program, main_window = None, None
    try:
        program = Program(os.path.join(args.windows_dir, "orvalis.exe"))
        main_window = wait_window(WINDOW_TITLE)
        size = screen.size(main_window)
        start = WORDS["product_client_width"], WORDS["product_client_height"]
        expect(size == start, f"the client area starts at {size[0]} x {size[1]}, expected {start[0]} x {start[1]}")
        type_path(wait_window(DIALOG_TITLE), reference.rom)
        n, _ = wait_matching(screen, main_window, reference, shown, 30)
        print(f"at {start[0]} x {start[1]} the picture equals headless frame {n}")
        # Wide and tall shapes; at two or more screen pixels per picture pixel
        # the centre of each cell shows exactly its picture pixel.
        for width, height in ((720, 330), (500, 700)):
            resize(screen, main_window, width, height)
            n, _ = wait_matching(screen, main_window, reference, shown, 10)
            print(f"at {width} x {height} the picture fills the client area and equals headless frame {n}")
        # Shrunk below the picture, pixels are dropped, never blended: every
        # colour on screen is one the picture has.
        resize(screen, main_window, 120, 80)
        palette = reference.palette()
        picture = wait_for("sprites in the shrunk window", lambda: (lambda p: p if not is_black(p) else None)(
            screen.sampled(main_window, 120, 80)), 10)
        foreign = {picture[i:i + 3] for i in range(0, len(picture), 3)} - palette
        if foreign:
            raise Failure(f"the shrunk picture has {len(foreign)} colours the picture never shows, "
                          f"e.g. {sorted(foreign)[0].hex()}")
        print("at 120 x 80 the picture keeps its colours")
        close_and_expect_exit(program, screen, main_window)
    finally:
        if program:
            program.stop()


# (xdotool key names, KEYINPUT while they are held): each of the ten keys
# alone, and held together in the combinations the game looks for.
KEY_CASES = [
    (["x"], 0x03FE), (["z"], 0x03FD), (["BackSpace"], 0x03FB), (["Return"], 0x03F7),
    (["Right"], 0x03EF), (["Left"], 0x03DF), (["Up"], 0x03BF), (["Down"], 0x037F),
    (["s"], 0x02FF), (["a"], 0x01FF),
    (["a", "s"], 0x00FF),                            # L and R
    (["x", "z", "BackSpace", "Return"], 0x03F0),     # the soft-reset combination
    (["Left", "Right"], 0x03CF),                     # opposite directions both held
    (["q"], 0x03FF),                                 # an unmapped key
    (["F2"], 0x03FF),                                # the picture switch: not a handheld button
]


def start_keys_probe(args, *probe_args, **options):
    """The keys probe (orvalis.exe's own entry and frame loop, printing
    KEYINPUT from each frame) playing the demo cartridge, typed into its
    chooser: (the program, its main window)."""
    program = Program(os.path.join(args.windows_dir, "orvalis-keys-probe.exe"), *probe_args, **options)
    try:
        type_path(wait_window(DIALOG_TITLE), os.path.join(args.release_dir, "orvalis-demo.gba"))
        return program, wait_window(WINDOW_TITLE)
    except BaseException:
        program.stop()
        raise


def test_keys(args):
    program, window = start_keys_probe(args, name="keys")
    screen = Screen()
    try:

        def keyinput():
            values = re.findall(r"KEYINPUT ([0-9A-F]{4})", program.output())
            return int(values[-1], 16) if values else None

        wait_for("the first keyboard poll", lambda: keyinput() == 0x03FF, 10)
        for keys, expected in KEY_CASES:
            focus(window)
            xdotool("keydown", *keys)
            try:
                if expected == 0x03FF:
                    time.sleep(0.3)  # nothing may change while it is held
                    got = keyinput()
                else:
                    try:
                        got = wait_for(f"KEYINPUT {expected:04X}", lambda: keyinput() == expected and expected, 3)
                    except Failure:
                        got = keyinput()
            finally:
                xdotool("keyup", *keys)
            shown = "nothing" if got is None else f"{got:04X}"
            expect(got == expected, f"holding {'+'.join(keys)}: KEYINPUT {shown}, expected {expected:04X}")
            wait_for("all keys released", lambda: keyinput() == 0x03FF, 3)
        screen.close(window)
        code = program.wait_exit()
        expect(code == 0, f"the probe exited with {code}")
    finally:
        program.stop()


def test_foreground_keys(args):
    """Keys typed into another program are that program's. X held in the
    window is A; Notepad opening in front takes the keyboard, and X, still
    held, counts as released; Enter typed into Notepad changes nothing.
    (That keys play while the window is in front is test_keys'. Without a
    window manager, the X focus alone does not move Wine's foreground window,
    so Notepad comes to the front by opening.)"""
    probe, window = start_keys_probe(args, name="keys")
    notepad = None
    try:
        wait_for("the first keyboard poll", lambda: probe_keyinput(probe) == 0x03FF, 10)
        with key_held(window, "x"):
            expect_probe(probe, 0x03FE, "X held in the window")
            notepad = Program("notepad", name="notepad")
            other = wait_for("Notepad's window", lambda: next(
                (w for w in Screen().visible_titles() if "Notepad" in w), None), 30)
            expect_probe_soon(probe, 0x03FF, "X still held, Notepad in front")
        other_window = wait_window(other)
        with key_held(other_window, "Return"):
            expect_probe(probe, 0x03FF, "Enter typed into Notepad")
        notepad.stop()  # it would ask to save the typed line
        Screen().close(window)
        code = probe.wait_exit()
        expect(code == 0, f"the probe exited with {code}")
    finally:
        probe.stop()
        if notepad:
            notepad.stop()


def expect_probe_soon(program, expected, what):
    """KEYINPUT becomes `expected` within a few frames."""
    try:
        wait_for(f"KEYINPUT {expected:04X}", lambda: probe_keyinput(program) == expected, 3)
    except Failure:
        pass
    got = probe_keyinput(program)
    expect(got == expected, f"{what}: KEYINPUT {got:04X}, expected {expected:04X}")


def test_window_icon(args):
    """The window carries the program's icon at both sizes Windows shows
    (Wine hands a window's icons to the X server as _NET_WM_ICON)."""
    screen = Screen()
    program, main_window, dialog = start_main(args, screen)
    try:
        icon = screen.dpy.intern_atom("_NET_WM_ICON")
        prop = wait_for("the window's icons", lambda: screen.dpy.create_resource_object("window", main_window)
                        .get_full_property(icon, 0), 10)
        values, sizes = list(prop.value), []
        while len(values) >= 2:
            width, height = values[0], values[1]
            sizes.append((width, height))
            values = values[2 + width * height:]
        expect((32, 32) in sizes and (16, 16) in sizes, f"the window's icons are {sizes}, not 32 x 32 and 16 x 16")
        cancel_to_the_end(program, screen, main_window, dialog)
    finally:
        program.stop()


# ---------------------------------------------------------------------------
# Game controllers: a stand-in XInput that reports what the test writes.

XINPUT = {"up": 0x0001, "down": 0x0002, "left": 0x0004, "right": 0x0008, "start": 0x0010, "back": 0x0020,
          "left_thumb": 0x0040, "right_thumb": 0x0080, "left_shoulder": 0x0100, "right_shoulder": 0x0200,
          "a": 0x1000, "b": 0x2000, "x": 0x4000, "y": 0x8000}

# (slot 0's XInput state: buttons, triggers, left stick x and y (up positive),
# right stick; KEYINPUT while it is reported)
PAD_CASES = [
    (("a",), 0, 0, 0, 0, 0, 0, 0x03FE), (("b",), 0, 0, 0, 0, 0, 0, 0x03FD),
    (("back",), 0, 0, 0, 0, 0, 0, 0x03FB), (("start",), 0, 0, 0, 0, 0, 0, 0x03F7),
    (("right",), 0, 0, 0, 0, 0, 0, 0x03EF), (("left",), 0, 0, 0, 0, 0, 0, 0x03DF),
    (("up",), 0, 0, 0, 0, 0, 0, 0x03BF), (("down",), 0, 0, 0, 0, 0, 0, 0x037F),
    (("right_shoulder",), 0, 0, 0, 0, 0, 0, 0x02FF), (("left_shoulder",), 0, 0, 0, 0, 0, 0, 0x01FF),
    ((), 255, 0, 0, 0, 0, 0, 0x01FF), ((), 0, 255, 0, 0, 0, 0, 0x02FF),            # the triggers
    ((), 0, 0, 32767, 0, 0, 0, 0x03EF), ((), 0, 0, -32768, 0, 0, 0, 0x03DF),       # the left stick
    ((), 0, 0, 0, 32767, 0, 0, 0x03BF), ((), 0, 0, 0, -32768, 0, 0, 0x037F),
    ((), 0, 0, 30000, 30000, 0, 0, 0x03AF),                                        # up and right
    ((), 100, 100, 12000, -12000, 0, 0, 0x03FF),                                   # the dead half
    (("x", "y", "left_thumb"), 0, 0, 0, 0, 32767, 32767, 0x03FF),  # what does nothing
    (("right_thumb",), 0, 0, 0, 0, 0, 0, 0x03FF),                   # the picture switch
]


class StandInXInput:
    """The stand-in DLL as the prefix's xinput1_4 while the test runs (the
    prefix's own file comes back afterwards), and the file it reads."""

    def __init__(self, args):
        self.dll = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "system32", "xinput1_4.dll")
        self.saved = self.dll + ".orvalis-saved"
        self.state = os.path.join(os.environ["ORVALIS_WINE_TMP"], "xinput-state.txt")
        self.calls = os.path.join(os.environ["ORVALIS_WINE_TMP"], "xinput-calls.txt")
        for path in (self.state, self.calls):
            if os.path.exists(path):
                os.remove(path)
        if os.path.exists(self.dll):
            os.replace(self.dll, self.saved)
        shutil.copyfile(os.path.join(args.windows_dir, "xinput-stand-in", "xinput1_4.dll"), self.dll)
        self.set([])

    def env(self):
        return {"ORVALIS_XINPUT_STATE": windows_path(self.state), "ORVALIS_XINPUT_CALLS": windows_path(self.calls)}

    def set(self, pads):
        """pads: up to four (buttons, lt, rt, lx, ly, rx, ry), None for an empty slot."""
        lines = []
        for slot in range(4):
            pad = pads[slot] if slot < len(pads) else None
            if pad is None:
                lines.append("0 0 0 0 0 0 0 0")
            else:
                buttons, *rest = pad
                mask = 0
                for name in buttons:
                    mask |= XINPUT[name]
                lines.append(" ".join(["1", f"{mask:x}", *map(str, rest)]))
        with open(self.state + ".part", "w") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(self.state + ".part", self.state)

    def call_counts(self):
        """The four slots' counts. The stand-in rewrites the file at every
        call, so a read can catch it empty or half written: read again."""
        for _ in range(50):
            try:
                with open(self.calls) as f:
                    counts = [int(n) for n in f.read().split()]
                if len(counts) == 4:
                    return counts
            except (OSError, ValueError):
                pass
            time.sleep(0.01)
        return [0, 0, 0, 0]

    def remove(self):
        if os.path.exists(self.saved):
            os.replace(self.saved, self.dll)
        elif os.path.exists(self.dll):
            os.remove(self.dll)


@contextlib.contextmanager
def key_held(window, key):
    """The key held down in the focused window for the length of the block."""
    focus(window)
    xdotool("keydown", key)
    try:
        yield
    finally:
        xdotool("keyup", key)


def probe_keyinput(program):
    values = re.findall(r"KEYINPUT ([0-9A-F]{4})", program.output())
    return int(values[-1], 16) if values else None


def expect_probe(program, expected, what):
    if expected == 0x03FF:
        time.sleep(0.3)  # nothing may change
    else:
        try:
            wait_for(f"KEYINPUT {expected:04X}", lambda: probe_keyinput(program) == expected, 3)
        except Failure:
            pass
    got = probe_keyinput(program)
    shown = "nothing" if got is None else f"{got:04X}"
    expect(got == expected, f"{what}: KEYINPUT {shown}, expected {expected:04X}")


def test_pad(args):
    """Each mapped pad input through XInput, read back through the key probe;
    a second pad and a key together; a pad disconnected while held; and how
    often the empty slots are asked."""
    xinput = StandInXInput(args)
    program, window = start_keys_probe(args, name="pad", overrides=";xinput1_4=n", env=xinput.env())
    try:
        wait_for("the first keyboard poll", lambda: probe_keyinput(program) == 0x03FF, 10)
        for *pad, expected in PAD_CASES:
            xinput.set([tuple(pad)])
            expect_probe(program, expected, f"pad {pad}")
            xinput.set([((), 0, 0, 0, 0, 0, 0)])
            expect_probe(program, 0x03FF, f"pad {pad} released")

        # Slot 0 connected, 1-3 empty: the empty ones are asked about once a second.
        before = xinput.call_counts()
        time.sleep(3)
        after = xinput.call_counts()
        asked = [b - a for a, b in zip(before, after)]
        print(f"XInputGetState calls in 3 s, slots 0-3: {asked}")
        expect(asked[0] >= 60, f"the connected slot was read {asked[0]} times in 3 s, not once a frame")
        expect(all(n <= 5 for n in asked[1:]), f"empty slots were asked {asked[1:]} times in 3 s")

        # Two pads and a key together; then the pad pulled out while held.
        xinput.set([(("a",), 0, 0, 0, 0, 0, 0), None, (("start",), 0, 0, 0, 0, 0, 0)])
        with key_held(window, "z"):
            expect_probe(program, 0x03F4, "south on pad 0, Start on pad 2 and the key z")
        expect_probe(program, 0x03F6, "the two pads")
        xinput.set([])
        expect_probe(program, 0x03FF, "both pads disconnected while held")
        Screen().close(window)
        code = program.wait_exit()
        expect(code == 0, f"the probe exited with {code}")
    finally:
        program.stop()
        end_wine(True)
        xinput.remove()


def test_pad_cost(args):
    """What reading the buttons costs a frame with XInput and four empty slots
    (printed; a figure, not a limit)."""
    xinput = StandInXInput(args)
    program, window = start_keys_probe(args, "--measure", name="pad-cost", overrides=";xinput1_4=n",
                                       env=xinput.env())
    try:
        line = wait_for("the measurement", lambda: re.search(r"buttons read in .*", program.output()), 20)
        print(line.group(0) + " with XInput and four empty slots")
        calls = xinput.call_counts()
        expect(sum(calls) <= 8, f"2001 reads asked the empty slots {calls} times")
        Screen().close(window)
        expect(program.wait_exit() == 0, "the probe did not exit with 0")
    finally:
        program.stop()
        end_wine(True)
        xinput.remove()


def test_no_xinput(args):
    """Without any XInput DLL the keys play as before."""
    program, window = start_keys_probe(args, name="no-xinput", overrides=";xinput1_4,xinput1_3,xinput9_1_0=d")
    try:
        wait_for("the first keyboard poll", lambda: probe_keyinput(program) == 0x03FF, 10)
        with key_held(window, "x"):
            expect_probe(program, 0x03FE, "the key x without XInput")
        Screen().close(window)
        expect(program.wait_exit() == 0, "the probe did not exit with 0")
    finally:
        program.stop()


def test_pad_skip(args):
    """The pad's Start skips the intro of the demo cartridge: black at once."""
    reference = Reference(args.release_dir, args.frames)
    scene = reference.scene_frames(0)
    xinput = StandInXInput(args)
    screen = Screen()
    program = Program(os.path.join(args.windows_dir, "orvalis.exe"), overrides=";xinput1_4=n", env=xinput.env())
    try:
        main_window = wait_window(WINDOW_TITLE)
        type_path(wait_window(DIALOG_TITLE), reference.rom)
        n, _ = wait_matching(screen, main_window, reference, scene, 30)
        xinput.set([(("start",), 0, 0, 0, 0, 0, 0)])
        time.sleep(0.3)
        xinput.set([])
        wait_for("the picture to turn black after the pad's Start",
                 lambda: is_black(screen.sampled(main_window)), 2)
        print(f"the pad's Start, pressed on headless frame {n}, turned the picture black")
        expect_stays_black(screen, main_window)
        close_and_expect_exit(program, screen, main_window)
    finally:
        program.stop()
        end_wine(True)
        xinput.remove()


# ---------------------------------------------------------------------------
# Display scaling.

def set_log_pixels(dpi):
    subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                    "/d", str(dpi), "/f"], capture_output=True, check=True, timeout=60,
                   env=dict(os.environ, WINEDEBUG="-all"))
    end_wine(True)


def test_dpi(args):
    """At 150 % and 200 % display scaling the client area is 960 x 640
    logical pixels, 1440 x 960 and 1920 x 1280 device pixels, and every game
    pixel a uniform 6 x 6 or 8 x 8 block of the headless frame's colour."""
    reference = Reference(args.release_dir, args.frames)
    screen = Screen()
    shots = args.shots or os.environ.get("ORVALIS_WINE_SHOTS") or os.environ["ORVALIS_WINE_TMP"]
    os.makedirs(shots, exist_ok=True)
    try:
        for dpi in (144, 192):
            set_log_pixels(dpi)
            scale = 4 * dpi // 96  # device pixels per game pixel: 4 at 96 DPI
            program = Program(os.path.join(args.windows_dir, "orvalis.exe"), name=f"dpi-{dpi}")
            try:
                main_window = wait_window(WINDOW_TITLE)
                size = screen.size(main_window)
                want = (WORDS["product_client_width"] * dpi // 96, WORDS["product_client_height"] * dpi // 96)
                expect(size == want, f"at {dpi} DPI the client area is {size[0]} x {size[1]}, "
                                     f"expected {want[0]} x {want[1]}")
                type_path(wait_window(DIALOG_TITLE), reference.rom)
                # The closed dialog's pixels are gone at once: within half a second of the choice
                # the whole client area shows one of the program's frames (black or the intro's).
                frames = set(reference.digests.values())
                wait_for(f"a frame of the program's in the window within 0.5 s of the choice at {dpi} DPI",
                         lambda: picture_digest(screen.sampled(main_window)) in frames, 0.5, 0.02)
                # The second half of the first text scene: most of its text is shown.
                scene = reference.scene_frames(0)
                text = scene[len(scene) // 2:]
                n, _ = wait_matching(screen, main_window, reference, text, 30)

                def crisp():
                    shot = screen.screenshot(main_window)
                    if shot.is_black() or not shot.uniform_blocks(scale) or \
                            reference.match(shot.sample(WIDTH, HEIGHT).rgb, text) is None:
                        return None
                    return shot
                shot = wait_for(f"a screenshot of {scale} x {scale} blocks equal to a headless frame", crisp, 10)
                path = os.path.join(shots, f"wine-dpi-{dpi}.png")
                shot.save_png(path)
                print(f"at {dpi} DPI: client area {size[0]} x {size[1]}, every game pixel a {scale} x {scale} "
                      f"block (headless frame {n} seen); screenshot {path}")
                close_and_expect_exit(program, screen, main_window)
            finally:
                program.stop()
    finally:
        set_log_pixels(96)


def test_small_screen(args):
    """At 150 % (144 DPI) on a 1366 x 768 screen, where 1440 x 960 with its
    frame cannot fit: the window opens at the largest whole multiple of
    240 x 160 that fits the work area (960 x 640) and wholly inside it. The
    screen is a Wine desktop of that size; a probe in the same desktop reports
    the window's place and closes the chooser and the notice."""
    report = os.path.join(os.environ["ORVALIS_WINE_TMP"], f"window-{os.getpid()}.txt")
    desktop = "/desktop=orvalis-small,1366x768"
    set_log_pixels(144)
    program = probe = None
    try:
        program = Program("explorer", desktop, windows_path(os.path.join(args.windows_dir, "orvalis.exe")),
                          name="small-screen")
        probe = Program("explorer", desktop, windows_path(os.path.join(args.windows_dir, "orvalis-window-probe.exe")),
                        windows_path(report), name="small-screen-probe")
        text = wait_for("the probe's report", lambda: os.path.exists(report) and open(report).read().count("\n") == 3
                        and open(report).read(), 60)
        print(text.rstrip())
        numbers = {line.split()[0]: [int(v) for v in line.split()[1:]] for line in text.splitlines()}
        left, top, right, bottom = numbers["window"]
        work = numbers["work"]
        expect(numbers["client"] == [960, 640], f"the client area is {numbers['client']}, not 960 x 640")
        expect(left >= work[0] and top >= work[1] and right <= work[2] and bottom <= work[3],
               f"the window {numbers['window']} is not wholly inside the work area {work}")
        subprocess.run(["wineserver", "-w"], timeout=60, check=False)
    finally:
        for p in (probe, program):
            if p:
                p.stop()
        set_log_pixels(96)


# The fullscreen picture on the tests' 2560 x 1600 screen: 10 x 240 x 160, centred.
FULLSCREEN_PICTURE = {(2560, 1600): (80, 0, 2400, 1600)}


def test_fullscreen(args):
    """F11 covers the screen with the picture in uniform blocks on black bars,
    the pointer hides there while still, and F11 again puts the window back; Alt+Enter goes fullscreen without
    skipping the intro and without a beep; Esc leaves."""
    reference = Reference(args.release_dir, args.frames)
    screen = Screen()
    root = screen.dpy.screen()
    full = (0, 0, root.width_in_pixels, root.height_in_pixels)
    area = FULLSCREEN_PICTURE[full[2:]]
    scale = area[2] // WIDTH
    bells = BellWatch(os.environ["DISPLAY"])
    program, main_window = start_demo(args, screen, reference)
    try:
        wait_matching(screen, main_window, reference, reference.shown, 30)
        windowed = screen.geometry(main_window)

        def becomes(what, wanted):
            wait_for(f"the window {what} {wanted}", lambda: screen.geometry(main_window) == wanted, 10, POLL / 2)

        def crisp_fullscreen(when):
            def shown():
                picture = screen.screenshot(main_window).picture_in(area, scale)
                return reference.match(picture.rgb, reference.shown) if picture else None
            n = wait_for(f"a fullscreen picture of {scale} x {scale} blocks equal to a headless frame {when}",
                         shown, 20, POLL / 4)
            print(f"fullscreen {when}: headless frame {n} in {scale} x {scale} blocks at {area}")

        hold(main_window, "F11")
        becomes("covering the screen", full)
        crisp_fullscreen("after F11")
        # The pointer over the picture: shown once moved, hidden while still, shown again when moved.
        xdotool("mousemove", str(full[2] // 2), str(full[3] // 2))
        xdotool("mousemove", str(full[2] // 2 + 10), str(full[3] // 2 + 5))
        wait_for("the pointer shown after it moved", lambda: not screen.pointer_hidden(), 2, POLL / 2)
        wait_for("the pointer hidden while still", screen.pointer_hidden, 5, POLL)
        xdotool("mousemove", str(full[2] // 2 + 20), str(full[3] // 2 + 10))
        wait_for("the pointer shown again when moved", lambda: not screen.pointer_hidden(), 2, POLL / 2)
        hold(main_window, "F11")
        becomes("back at its place and size", windowed)

        screen.hold_chord(main_window, "alt", "Return")
        becomes("covering the screen after Alt+Enter", full)
        crisp_fullscreen("after Alt+Enter: the intro was not skipped")
        hold(main_window, "Escape")
        becomes("back after Esc", windowed)
        expect(bells.count == 0, f"the bell rang {bells.count} times")
        close_and_expect_exit(program, screen, main_window)
    finally:
        bells.stop()
        program.stop()


def test_frame_rate(args):
    """The intro keeps the handheld's rate (the program's own present log,
    over 300 frames): under Wine the frame clock waits on its timer alone, as
    DwmFlush returns at once and is not trusted."""
    log = os.path.join(os.environ["ORVALIS_WINE_TMP"], f"presents-{os.getpid()}.log")
    program = Program(os.path.join(args.windows_dir, "orvalis.exe"),
                      env={PRESENT_LOG_VARIABLE: windows_path(log)})
    try:
        main_window = wait_window(WINDOW_TITLE)
        rom = os.path.join(args.release_dir, "orvalis-demo.gba")
        type_path(wait_window(DIALOG_TITLE), rom)
        playing = seconds_to_play(os.path.join(args.release_dir, "orvalis-capture"), rom)
        time.sleep(1)
        # The Windows process runs as a Wine process whose command line names the program.
        expect_playing_processor_share(processes_named("orvalis.exe"), "the Windows program under Wine")
        time.sleep(max(playing - 1 - 300 * 280896 / 16777216, 0))
        close_and_expect_exit(program, Screen(), main_window)
    finally:
        program.stop()
    expect_handheld_rate(args.release_dir, log, "the Windows program under Wine")


TESTS = {
    "sha1": test_sha1,
    "frame_rate": test_frame_rate,
    "small_screen": test_small_screen,
    "keys": test_keys,
    "cancel": test_cancel,
    "wrong_size": test_wrong_size,
    "play": test_play,
    "foreground_keys": test_foreground_keys,
    "window_icon": test_window_icon,
    "picture": test_picture,
    "window_size": test_window_size,
    "unicode_path": test_unicode_path,
    "zip_play": test_zip_play,
    "pad": test_pad,
    "no_xinput": test_no_xinput,
    "pad_cost": test_pad_cost,
    "pad_skip": test_pad_skip,
    "dpi": test_dpi,
    "fullscreen": test_fullscreen,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("test", choices=sorted(TESTS))
    parser.add_argument("--windows-dir", required=True, help="the windows build (orvalis.exe)")
    parser.add_argument("--release-dir", required=True, help="the native release build (capture, demo)")
    parser.add_argument("--frames", type=int, help="headless frames to run (default: the whole intro, as the "
                                                    "capture tool measures it)")
    parser.add_argument("--zip", help="the release zip (zip_play)")
    parser.add_argument("--shots", help="where to keep screenshots (dpi, picture)")
    args = parser.parse_args()
    for name in ("WINEPREFIX", "DISPLAY", "ORVALIS_WINE_TMP"):
        if not os.environ.get(name):
            print(f"{name} is not set; run the Wine tests with scripts/test-windows", file=sys.stderr)
            return 2
    passed = True
    try:
        TESTS[args.test](args)
    except Failure as failure:
        passed = False
        print(f"FAILED {args.test}: {failure}", file=sys.stderr)
        return 1
    except Exception:
        passed = False
        raise
    finally:
        # Let this prefix's Wine processes end before the next test starts
        # (ended at once after a failure, which may leave windows open).
        end_wine(passed)
    print(f"passed {args.test}")
    return 0


def end_wine(wait):
    if wait:
        try:
            subprocess.run(["wineserver", "-w"], timeout=60, check=False)
            return
        except subprocess.TimeoutExpired:
            pass
    subprocess.run(["wineserver", "-k"], timeout=60, check=False)


if __name__ == "__main__":
    sys.exit(main())
