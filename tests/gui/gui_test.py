#!/usr/bin/python3
"""The program in a real X server, driven as a user would drive it.

usage: gui_test.py CASE --program PATH [--rom PATH --capture PATH] [--probe PATH] [--shot-dir DIR]
cases: cancel, kdialog, refused, no-chooser, real-zenity, keys, pad, pad-first, pad-skip, play, skip-keys,
       fullscreen, display-scale, pad-nintendo, pad-boot, picture, pad-picture, frame-rate, failing-chooser,
       window-icon, small-screen
"""

import argparse
import os
import re
import subprocess
import sys
import time

from gui_harness import (BLACK_DIGEST, MEASURE_INTRO, PRESENT_LOG_VARIABLE, WORDS, Failure, Image, Session,
                         cpu_seconds, expect, expect_playing_processor_share, run_case,
                         shquote,
                         expect_handheld_rate, picture_timeline, read_state_log, run_capture, scene_frames,
                         seconds_to_play, wait_for, whole_intro_frames)

MAIN_TITLE = WORDS["product_window_title"]
NOTICE_TITLE = WORDS["product_no_image_caption"]
CHOOSER_TITLE = WORDS["product_chooser_title"]
ROM_FILTER = WORDS["product_rom_filter_name"], WORDS["product_rom_filter_pattern"]
ALL_FILTER = WORDS["product_all_filter_name"]
WRONG_SIZE_TITLE = WORDS["product_wrong_size_caption"]


def start(session, args, answer, chooser="zenity", **x_options):
    session.start_x(**x_options)
    bindir = session.chooser_answers(answer, chooser)
    # zenity is found in /usr/bin too; a kdialog test must not see it.
    session.start_program(args.program, [bindir, "/usr/bin", "/bin"] if chooser == "zenity" else [bindir],
                          cwd=session.work)
    return session.find_window(MAIN_TITLE)


def finish_with_notice(session, window):
    """The closing notice over the window, then exit code 0 once it is dismissed."""
    session.dismiss_box(NOTICE_TITLE)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after the notice, expected 0")
    expect(session.window_gone(window), "the main window is still shown after the program ended")


def case_cancel(session, args):
    window = start(session, args, None)
    finish_with_notice(session, window)
    chooser = session.chooser_arguments()
    wanted = ["--file-selection", f"--title={CHOOSER_TITLE}",
              f"--file-filter={ROM_FILTER[0]} | {ROM_FILTER[1]}", f"--file-filter={ALL_FILTER} | *",
              f"--filename={session.work}/"]
    # The .gba filter first; no save mode or directory mode, so only existing files can be chosen;
    # the dialog opens in the working directory.
    expect(chooser == wanted, f"zenity was given {chooser}, expected {wanted}")


def case_kdialog(session, args):
    """Without zenity, kdialog is the chooser; its cancel is handled the same way."""
    window = start(session, args, None, chooser="kdialog")
    finish_with_notice(session, window)
    chooser = session.chooser_arguments()
    wanted = ["--title", CHOOSER_TITLE, "--getopenfilename", ".",
              f"{ROM_FILTER[1]}|{ROM_FILTER[0]}", f"*|{ALL_FILTER}"]  # the filter's two lines
    expect(chooser == wanted, f"kdialog was given {chooser}, expected {wanted}")


def case_refused(session, args):
    # Spaces and a quote in the path: the chooser's answer reaches the loader
    # unchanged, with only its trailing newline removed.
    folder = os.path.join(session.work, "it's a folder")
    os.makedirs(folder)
    rom = os.path.join(folder, "short rom.gba")
    with open(rom, "wb") as f:
        f.write(b"\0" * 1000)
    window = start(session, args, rom)
    session.dismiss_box(WRONG_SIZE_TITLE)
    finish_with_notice(session, window)


def case_no_chooser(session, args):
    # A PATH with neither zenity nor kdialog on it.
    empty = os.path.join(session.work, "empty-bin")
    os.makedirs(empty)
    session.start_x()
    session.start_program(args.program, [empty])
    window = session.find_window(MAIN_TITLE)
    session.dismiss_box(WORDS["product_no_chooser_caption"])
    finish_with_notice(session, window)


def case_failing_chooser(session, args):
    """A chooser that fails to run is not a cancel: a zenity that reports an
    error gives way to kdialog (whose cancel then ends in the notice); a
    zenity that crashes, with no kdialog, is named on the terminal and in a
    box before the notice."""
    bindir = os.path.join(session.work, "failing-bin")
    os.makedirs(bindir)

    def put(name, body):
        with open(os.path.join(bindir, name), "w") as f:
            f.write(f"#!/bin/sh\n{body}\n")
        os.chmod(os.path.join(bindir, name), 0o755)

    put("zenity", "echo 'cannot open display' >&2; exit 255")
    record = os.path.join(session.work, "kdialog.args")
    put("kdialog", f"printf '%s\\n' \"$@\" > {shquote(record)}; exit 1")
    session.start_x()
    session.start_program(args.program, [bindir, "/bin"])
    window = session.find_window(MAIN_TITLE)
    finish_with_notice(session, window)
    expect(os.path.exists(record), "kdialog was not tried after zenity failed")
    expect("zenity failed (exit status 255)" in session.program_stderr(),
           f"the terminal does not name zenity's failure: {session.program_stderr()!r}")

    os.remove(os.path.join(bindir, "kdialog"))
    put("zenity", "kill -SEGV $$")
    session.start_program(args.program, [bindir, "/bin"])
    window = session.find_window(MAIN_TITLE)
    session.dismiss_box(WORDS["product_chooser_failed_caption"])
    finish_with_notice(session, window)
    stderr = session.program_stderr()
    expect("zenity ended by signal" in stderr and WORDS["product_chooser_failed_caption"] in stderr,
           f"the terminal does not say the chooser failed: {stderr!r}")


def case_window_icon(session, args):
    """The window carries the application icon (64 x 64, the same pixels as
    the installed icon of that size) and the desktop entry's id as its class,
    so that a dock shows the entry's icon and name for it."""
    window = start(session, args, None)
    dpy = session.dpy
    x_window = dpy.create_resource_object("window", window)
    prop = wait_for("the window's icon", lambda: x_window.get_full_property(dpy.intern_atom("_NET_WM_ICON"), 0), 10)
    values = list(prop.value)
    expect(values[:2] == [64, 64], f"the window's icon is {values[0]} x {values[1]}, not 64 x 64")
    png = Image.from_png(os.path.join(args.icon_dir, "orvalis-pc-64.png"))
    opaque = 0
    for i, argb in enumerate(values[2:2 + 64 * 64]):
        if argb >> 24 == 0xFF:
            opaque += 1
            got = (argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF)
            expect(got == png.pixel(i % 64, i // 64), f"icon pixel {i % 64},{i // 64} is {got}, "
                                                      f"the installed icon's {png.pixel(i % 64, i // 64)}")
    expect(opaque > 64 * 64 // 2, f"only {opaque} of the icon's pixels are opaque")
    wm_class = x_window.get_wm_class()
    expect(wm_class == (args.app_id, args.app_id), f"the window's class is {wm_class}, not {args.app_id}")
    finish_with_notice(session, window)


def black_around(session, window, box):
    """1 when every pixel of the window's screenshot outside the box's
    rectangle is black: the window shows the cleared frame buffer, not what
    a closed dialog left on the screen."""
    wx, wy, _, _ = session.geometry(window)
    bx, by, bw, bh = session.geometry(box)
    shot = session.screenshot(window, save_as=session.shot_path(f"under-{box}.png"))
    left, right = max(0, bx - wx), max(0, min(shot.width, bx - wx + bw))
    return shot.black_outside(left, by - wy, right - left, bh)


def expect_black_around(session, window, title, when):
    box = session.find_window(title)
    wait_for(f"the window black around {title!r} {when}", lambda: black_around(session, window, box), 10, 0.1)
    return box


def case_real_zenity(session, args):
    """The real zenity, opened in the working directory, chooses a 1-byte file
    by its bare name; under each message box that follows, the main window
    shows its black frame buffer, also after being uncovered while a box is up."""
    session.start_x()
    with open(os.path.join(session.work, "one byte.gba"), "wb") as f:
        f.write(b"\x01")
    session.start_program(args.program, ["/usr/bin", "/bin"], cwd=session.work)
    window = session.find_window(MAIN_TITLE)
    dialog = session.find_window(CHOOSER_TITLE, timeout=30)
    time.sleep(1)  # keys typed into a dialog that has only just appeared are lost
    session.focus(dialog)
    session.keys("key", "ctrl+l")
    time.sleep(0.3)
    session.keys("type", "--delay", "30", "one byte.gba")
    time.sleep(0.3)
    session.keys("key", "Return")

    box = expect_black_around(session, window, WRONG_SIZE_TITLE, "after the chooser closed")
    x, y, width, height = session.geometry(window)
    session.cover_briefly(x, y, width, height)
    expect_black_around(session, window, WRONG_SIZE_TITLE, "after the window was uncovered")
    expect(session.viewable(box), "the box closed on its own")
    session.dismiss_box(WRONG_SIZE_TITLE)
    expect_black_around(session, window, NOTICE_TITLE, "after the first box closed")
    finish_with_notice(session, window)


def start_keys_probe(session, args, probe_args=(), **options):
    """The keys probe (the whole program, printing KEYINPUT from its own loop)
    playing the demo cartridge, which the stand-in chooser gives it."""
    bindir = session.chooser_answers(args.rom)
    session.start_program(args.probe, [bindir, "/usr/bin", "/bin"], cwd=session.work, args=list(probe_args), **options)


def probe_keyinput(session):
    """A function that reads the KEYINPUT the keys probe printed last (None before its first)."""
    def keyinput():
        values = re.findall(r"KEYINPUT ([0-9A-F]{4})", session.program_stdout())
        return int(values[-1], 16) if values else None
    return keyinput


def settled_keyinput(keyinput, expected):
    """KEYINPUT once it shows `expected` (or after 3 s); for 0x03FF, after a
    moment in which nothing may change."""
    if expected == 0x03FF:
        time.sleep(0.3)
    else:
        try:
            wait_for(f"KEYINPUT {expected:04X}", lambda: keyinput() == expected, 3, 0.02)
        except Failure:
            pass
    return keyinput()


# (xdotool key names, KEYINPUT while they are held): each of the ten keys,
# the keypad's Enter and arrows (NumLock is off in a new X server), and an
# unmapped key.
KEY_CASES = [
    (["x"], 0x03FE), (["z"], 0x03FD), (["BackSpace"], 0x03FB), (["Return"], 0x03F7),
    (["Right"], 0x03EF), (["Left"], 0x03DF), (["Up"], 0x03BF), (["Down"], 0x037F),
    (["s"], 0x02FF), (["a"], 0x01FF),
    (["KP_Enter"], 0x03F7), (["KP_Right"], 0x03EF), (["KP_Left"], 0x03DF), (["KP_Up"], 0x03BF),
    (["KP_Down"], 0x037F),
    (["x", "z", "BackSpace", "KP_Enter"], 0x03F0),   # the soft-reset combination, Enter on the keypad
    (["q"], 0x03FF),
    (["F2"], 0x03FF),   # the picture switch: not a handheld button
]
def case_keys(session, args):
    session.start_x()
    start_keys_probe(session, args, capture_stdout=True)
    window = session.find_window(MAIN_TITLE)

    keyinput = probe_keyinput(session)

    wait_for("the first keyboard poll", lambda: keyinput() == 0x03FF, 10)

    def check(keys, expected):
        session.focus(window)
        session.keys("keydown", *keys)
        try:
            got = settled_keyinput(keyinput, expected)
        finally:
            session.keys("keyup", *keys)
        expect(got == expected, f"holding {'+'.join(keys)}: KEYINPUT {got:04X}, expected {expected:04X}")
        wait_for("all keys released", lambda: keyinput() == 0x03FF, 3, 0.02)

    for keys, expected in KEY_CASES:
        check(keys, expected)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"the probe exited with {code}")


# SDL's game-controller buttons and axes, by their numbers in SDL_gamecontroller.h.
SDL_BUTTONS = {"south": 0, "east": 1, "west": 2, "north": 3, "back": 4, "guide": 5, "start": 6,
               "left_stick": 7, "right_stick": 8, "left_shoulder": 9, "right_shoulder": 10,
               "dpad_up": 11, "dpad_down": 12, "dpad_left": 13, "dpad_right": 14}
SDL_AXES = {"left_x": 0, "left_y": 1, "right_x": 2, "right_y": 3, "left_trigger": 4, "right_trigger": 5}

# (what the virtual pad does, KEYINPUT while it does it): every mapped button,
# the stick's directions and diagonal, both triggers, the dead half of an
# axis, and what does nothing.
PAD_CASES = [
    ([("button", "south", 1)], 0x03FE), ([("button", "east", 1)], 0x03FD),
    ([("button", "back", 1)], 0x03FB), ([("button", "start", 1)], 0x03F7),
    ([("button", "dpad_right", 1)], 0x03EF), ([("button", "dpad_left", 1)], 0x03DF),
    ([("button", "dpad_up", 1)], 0x03BF), ([("button", "dpad_down", 1)], 0x037F),
    ([("button", "right_shoulder", 1)], 0x02FF), ([("button", "left_shoulder", 1)], 0x01FF),
    ([("axis", "right_trigger", 32767)], 0x02FF), ([("axis", "left_trigger", 32767)], 0x01FF),
    ([("axis", "left_x", 32767)], 0x03EF), ([("axis", "left_x", -32768)], 0x03DF),
    ([("axis", "left_y", -32768)], 0x03BF), ([("axis", "left_y", 32767)], 0x037F),
    ([("axis", "left_x", 30000), ("axis", "left_y", -30000)], 0x03AF),   # up and right
    # The dead half: of the stick's axis, and of a trigger's travel (SDL takes a
    # virtual trigger's raw -32768..32767 as its travel).
    ([("axis", "left_x", 12000), ("axis", "left_y", -12000), ("axis", "left_trigger", -16384)], 0x03FF),
    ([("button", "west", 1), ("button", "north", 1), ("button", "guide", 1), ("axis", "right_x", 32767),
      ("axis", "right_y", 32767)], 0x03FF),                                  # what does nothing
    ([("button", "right_stick", 1)], 0x03FF),                               # the picture switch
    ([("button", "dpad_left", 1), ("axis", "left_x", 32767)], 0x03CF),       # opposite directions
]


def pad_command(kind, name, value):
    number = SDL_BUTTONS[name] if kind == "button" else SDL_AXES[name]
    return f"{kind} {number} {value}"


def case_pad(session, args):
    """SDL's GameController path with one of SDL's virtual controllers: the pad
    plugged in after the start, each mapping read back from KEYINPUT, a key and
    the pad together, the pad pulled out while a button is held (released),
    and plugged in again."""
    session.start_x()
    start_keys_probe(session, args, ["--virtual-pad"], capture_stdout=True, commands=True)
    window = session.find_window(MAIN_TITLE)

    keyinput = probe_keyinput(session)

    def expect_keyinput(expected, what):
        got = settled_keyinput(keyinput, expected)
        expect(got == expected, f"{what}: KEYINPUT {got:04X}, expected {expected:04X}")

    wait_for("the first keyboard poll", lambda: keyinput() == 0x03FF, 10)
    session.send("attach")
    wait_for("the virtual pad", lambda: "attached yes" in session.program_stdout(), 5)
    for actions, expected in PAD_CASES:
        what = ", ".join(f"{name} {value}" for _, name, value in actions)
        for action in actions:
            session.send(pad_command(*action))
        expect_keyinput(expected, what)
        for kind, name, _ in actions:
            session.send(pad_command(kind, name, -32768 if name.endswith("trigger") else 0))
        expect_keyinput(0x03FF, f"{what} released")

    session.send("measure")
    wait_for("the measurement", lambda: "median" in session.program_stdout(), 5)
    print(re.findall(r"buttons read in .*", session.program_stdout())[-1] + " with one virtual pad")

    # A key and the pad together.
    session.send(pad_command("button", "south", 1))
    session.focus(window)
    session.keys("keydown", "z")
    try:
        expect_keyinput(0x03FC, "the pad's south and the key z")
    finally:
        session.keys("keyup", "z")
    expect_keyinput(0x03FE, "the pad's south alone")

    # Pulled out while its button is held: released. Plugged in again: plays.
    session.send("detach")
    expect_keyinput(0x03FF, "the pad pulled out while south was held")
    session.send("attach")
    session.send(pad_command("button", "east", 1))
    expect_keyinput(0x03FD, "east on the pad plugged in again")
    session.send(pad_command("button", "east", 0))
    expect_keyinput(0x03FF, "east released")
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"the probe exited with {code}")


def case_pad_first(session, args):
    """A pad plugged in before the program starts plays from the first poll."""
    session.start_x()
    start_keys_probe(session, args, ["--virtual-pad", "--attach-first"], capture_stdout=True, commands=True)
    window = session.find_window(MAIN_TITLE)
    wait_for("the first keyboard poll", lambda: "KEYINPUT 03FF" in session.program_stdout(), 10)
    expect("attached yes" in session.program_stdout(), "the virtual pad was not attached before the start")
    session.send(pad_command("button", "south", 1))
    wait_for("KEYINPUT 03FE from the pad plugged in first",
             lambda: probe_keyinput(session)() == 0x03FE, 3, 0.02)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"the probe exited with {code}")


def case_pad_nintendo(session, args):
    """A pad that SDL maps by its labels (a Nintendo pad: A east, B south)
    plays by position, as on Windows and the page: south is the handheld's A."""
    session.start_x()
    printed = subprocess.run([args.probe, "--virtual-pad", "--attach-first", "--print-guid"], env=session.env(),
                             capture_output=True, text=True, timeout=30).stdout
    guid = re.findall(r"guid ([0-9a-f]{32})", printed)
    expect(guid, f"the probe printed no GUID: {printed!r}")
    # As SDL's own database maps a Nintendo pad: raw button 0 (east) is
    # labelled A, 1 (south) B; SDL takes one line or the other by its hint.
    # Like the database's, the GUID carries no name checksum (bytes 2-3).
    guid = [guid[0][:4] + "0000" + guid[0][8:]]
    config = (f"{guid[0]},Nintendo-labelled pad,a:b0,b:b1,x:b3,y:b2,hint:SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1,\n"
              f"{guid[0]},Nintendo-labelled pad,a:b1,b:b0,x:b2,y:b3,hint:!SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1,\n")
    start_keys_probe(session, args, ["--virtual-pad"], capture_stdout=True, commands=True,
                     extra_env={"SDL_GAMECONTROLLERCONFIG": config})
    window = session.find_window(MAIN_TITLE)
    wait_for("the first keyboard poll", lambda: "KEYINPUT 03FF" in session.program_stdout(), 10)
    session.send("attach")
    wait_for("the virtual pad", lambda: "attached yes" in session.program_stdout(), 5)

    keyinput = probe_keyinput(session)
    # Raw button 1 is the south one (labelled B), raw 0 the east one (labelled A).
    for raw, expected, what in ((1, 0x03FE, "south (labelled B) is A"), (0, 0x03FD, "east (labelled A) is B")):
        session.send(f"button {raw} 1")
        got = settled_keyinput(keyinput, expected)
        expect(got == expected, f"{what}: KEYINPUT {got:04X}, expected {expected:04X}")
        session.send(f"button {raw} 0")
        got = settled_keyinput(keyinput, 0x03FF)
        expect(got == 0x03FF, f"{what}, released: KEYINPUT {got:04X}")
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"the probe exited with {code}")


def case_pad_boot(session, args):
    """L and R held on a pad plugged in before the start make the boot-time
    request, as the keys A and S do: the game goes to a mode nothing runs,
    and the picture stays black where the intro would show its text."""
    digests, _ = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    first_shown = min(n for n, d in digests.items() if d != BLACK)
    session.start_x()
    hold = [pad_command("button", "left_shoulder", 1), pad_command("button", "right_shoulder", 1)]
    start_keys_probe(session, args, ["--virtual-pad", "--attach-first", "--", *hold], commands=True)
    window = session.find_window(MAIN_TITLE)
    # Frames take at least 16 ms; twice the intro's time to its first picture, and a second more.
    watch = 2 * first_shown * 0.016 + 1
    stop = time.monotonic() + watch
    while time.monotonic() < stop:
        session.check_alive("the black picture")
        expect(session.screenshot(window).is_black(), "the intro played: the pad's L and R were not read at boot")
        time.sleep(0.05)
    print(f"black for {watch:.1f} s (the intro shows its first picture on frame {first_shown})")
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")


def case_pad_skip(session, args):
    """The whole program with a virtual pad plugged in during the intro: its
    Start skips the intro, as the key Enter does."""
    digests, scenes = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    early = early_text_pictures(digests, scenes)
    session.start_x()
    start_keys_probe(session, args, ["--virtual-pad"], commands=True)
    window = session.find_window(MAIN_TITLE)

    def press_start():
        session.send("attach")
        session.send(pad_command("button", "start", 1))
        time.sleep(0.3)  # held for several frames
        session.send(pad_command("button", "start", 0))
    skip_with(session, window, press_start, early)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")


BLACK = BLACK_DIGEST


def load_capture(session, args, last_frame):
    """Runs the headless capture of the same build over frames 1..last_frame:
    {frame: digest of its picture} and {scene index: its frames in the
    intro's scene stage}. A few of its frames are also written as PNGs and
    checked against the logged digests, so that a screenshot's digest is
    known to be computed the way the capture computes it."""
    out = os.path.join(session.work, "capture")
    os.makedirs(out)
    log = os.path.join(out, "state.csv")
    run_capture(args.capture, "--rom", args.rom, "--frames", str(last_frame), "--state-log", log)
    digests, scenes = {}, {}
    for row in read_state_log(log):
        n = row["frame"]
        digests[n] = row["digest"]
        if (row["game_mode"], row["mode_stage"]) == (1, 2):
            scenes.setdefault(row["scene_index"], []).append(n)
    expect(len(digests) >= last_frame, f"the capture logged {len(digests)} frames, not {last_frame}")

    shown = [n for s in (0, 3, 5) for n in scenes.get(s, []) if digests[n] != BLACK]
    expect(shown, "the capture's text scenes show nothing")
    checked = sorted({shown[0], shown[len(shown) // 2], shown[-1]})
    run_capture(args.capture, "--rom", args.rom, "--frames", str(checked[-1]), "--png-dir", out,
                "--png-frames", ",".join(map(str, checked)))
    for n in checked:
        picture = Image.from_png(os.path.join(out, f"frame-{n:06d}.png"))
        expect((picture.width, picture.height) == (240, 160) and picture.frame_digest() == digests[n],
               f"frame {n}: the capture's PNG does not have its logged digest")
    return digests, scenes


def early_text_pictures(digests, scenes, margin=70):
    """Pictures shown only in the first part of a text scene, at least `margin`
    frames before its text ends: seen on screen, the intro still has that long
    to show text."""
    early_frames = set()
    for scene in (0, 3, 5):
        if scene in scenes:
            early_frames.update(n for n in scenes[scene] if n <= max(scenes[scene]) - margin)
    where = {}
    for n, picture in digests.items():
        where.setdefault(picture, []).append(n)
    early = {picture for picture, seen in where.items()
             if picture != BLACK and all(n in early_frames for n in seen)}
    expect(early, "no text scene shows a picture of its own early on")
    return early


def skip_with(session, window, key, early):
    """The key (an xdotool key name, or a function that presses something),
    held a few frames early in a text scene, skips the intro: the picture
    turns black at once and stays black, where the scene would go on showing
    text for at least a second."""
    shot = session.screenshot(window)
    width, height = shot.width, shot.height

    def early_in_scene():
        session.check_alive("a text scene")
        return session.screenshot(window).sample(240, 160).frame_digest() in early
    wait_for(f"a {width}x{height} picture early in a text scene", early_in_scene, 40, 0.02)
    if callable(key):
        key()
    else:
        session.hold_key(window, key)
    for _ in range(10):
        expect(session.screenshot(window).is_black(), f"the picture is not black after {key} was held")


def case_play(session, args):
    digests, scenes = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    by_picture = {}
    for n, picture in digests.items():
        by_picture.setdefault(picture, n)
    scene_pictures = {digests[n] for s in (0, 3, 5) for n in scenes.get(s, []) if digests[n] != BLACK}
    early = early_text_pictures(digests, scenes)

    window = start(session, args, args.rom)

    # A picture of a text scene at 960 x 640, scaled down to 240 x 160, is
    # exactly one of the text scenes' headless frames.
    def text_scene_shown():
        session.check_alive("the text scene")
        shot = session.screenshot(window)
        size = WORDS["product_client_width"], WORDS["product_client_height"]
        expect((shot.width, shot.height) == size, f"client area {shot.width}x{shot.height}, not {size[0]}x{size[1]}")
        return shot.sample(240, 160).frame_digest() in scene_pictures
    wait_for("a screenshot equal to a headless frame of a text scene", text_scene_shown, 30, 0.02)

    # Resized to other proportions, the stretched picture still fills the
    # whole client area: sampled back to 240 x 160 it is a headless frame.
    # (600 x 250 puts no sampled point on a cell boundary of either scale.)
    session.resize(window, 600, 250)

    def filled():
        session.check_alive("the resized picture")
        shot = session.screenshot(window)
        if (shot.width, shot.height) != (600, 250) or shot.is_black():
            return None
        return by_picture.get(shot.sample(240, 160).frame_digest())
    wait_for("a 600x250 screenshot filled by a headless frame", filled, 30, 0.02)

    skip_with(session, window, "Return", early)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")


def case_skip_keys(session, args):
    """The keys that type x and z are the handheld's A and B: either skips the intro."""
    digests, scenes = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    early = early_text_pictures(digests, scenes)
    for key in ("x", "z"):
        window = start(session, args, args.rom)
        skip_with(session, window, key, early)
        session.close(window)
        code = session.wait_exit()
        expect(code == 0, f"exit code {code} after closing the window, expected 0")
        session.stop()


def picture_switch(session, args, start_playing, press):
    """The switch (press()) during the first text scene shows the whole
    display: scene 2, black in the sprite layer, shows its background at the
    moment the headless run shows it. Pressed again it gives the sprite layer
    back (scene 3's text on black)."""
    rows, whole = picture_timeline(args.capture, args.rom, whole_intro_frames(args.capture, args.rom),
                                   os.path.join(session.work, "capture"))
    sprites = {r["frame"]: r["digest"] for r in rows}
    only_sprites = set(sprites.values()) - set(whole.values())
    text_0 = {sprites[n] for n in scene_frames(rows, 0)} & only_sprites
    # Scene 2's frames that show its background (its first frames show the backdrop alone).
    scene_2 = {whole[n] for n in scene_frames(rows, 2) if rows[n - 1]["dispcnt"] & 0x0F00}
    text_3 = {sprites[n] for n in scene_frames(rows, 3)} & only_sprites
    expect(text_0 and text_3, "the capture's text scenes show nothing of their own")
    expect(BLACK not in scene_2 and all(sprites[n] == BLACK for n in scene_frames(rows, 2)),
           "scene 2 is not black in the sprite layer and lit in the whole display")

    window = start_playing()

    def showing(pictures):
        session.check_alive("the intro")
        return session.screenshot(window).sample(240, 160).frame_digest() in pictures
    wait_for("the sprite layer's first text scene", lambda: showing(text_0), 30, 0.02)
    press(window)
    wait_for("scene 2's background in the whole display", lambda: showing(scene_2), 20, 0.02)
    session.screenshot(window, session.shot_path("whole-scene-2.png"))
    press(window)
    wait_for("scene 3's text on black: the sprite layer again", lambda: showing(text_3), 20, 0.02)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")


def case_picture(session, args):
    """F2 switches the picture."""
    picture_switch(session, args, lambda: start(session, args, args.rom),
                   lambda window: session.hold_key(window, "F2"))


def case_pad_picture(session, args):
    """A virtual pad plugged in during the intro: pressing its right stick
    switches the picture, as F2 does."""
    def start_playing():
        session.start_x()
        start_keys_probe(session, args, ["--virtual-pad"], commands=True)
        window = session.find_window(MAIN_TITLE)
        session.send("attach")
        return window

    def press_stick(window):
        session.send(pad_command("button", "right_stick", 1))
        time.sleep(0.3)  # held for several frames
        session.send(pad_command("button", "right_stick", 0))
    picture_switch(session, args, start_playing, press_stick)


# ---------------------------------------------------------------------------
# Fullscreen and the desktop's scale.

FULL_SCREEN = 1920, 1080
# The fullscreen picture on 1920 x 1080: 6 x 240 x 160, centred.
FULL_PICTURE = (240, 60, 1440, 960)


def crisp_picture(shot, area, scale, pictures):
    """The digest of the headless frame the screenshot shows in `area`, in
    uniform scale x scale blocks with black all around; else None."""
    picture = shot.picture_in(area, scale)
    digest = picture.frame_digest() if picture else None
    return digest if digest in pictures else None


def case_fullscreen(session, args):
    """Under a window manager on a 1920 x 1080 screen: F11 while the intro
    plays covers the screen with the picture at 6 x in the middle on black;
    F11 again puts the window back where it was, as large as it was; Alt+Enter
    goes fullscreen without skipping the intro (its Enter is not Start); Esc
    leaves. The pointer hides over the still fullscreen picture."""
    digests, scenes = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    pictures = {d for d in digests.values() if d != BLACK}
    window = start(session, args, args.rom, screen=f"{FULL_SCREEN[0]}x{FULL_SCREEN[1]}x24", window_manager=True)
    size = WORDS["product_client_width"], WORDS["product_client_height"]
    wait_for("the window at its size", lambda: session.geometry(window)[2:] == size, 10)
    windowed = session.geometry(window)

    def geometry_becomes(what, wanted):
        wait_for(f"the window {what} ({wanted})", lambda: session.geometry(window) == wanted, 10, 0.05)

    def fullscreen_shows_intro(when):
        def shown():
            session.check_alive("the fullscreen picture")
            return crisp_picture(session.screenshot(window), FULL_PICTURE, 6, pictures)
        wait_for(f"a fullscreen picture of 6 x 6 blocks equal to a headless frame {when}", shown, 20, 0.02)

    full = (0, 0) + FULL_SCREEN
    session.hold_chord(window, "F11", activate=True)
    geometry_becomes("covering the screen", full)
    fullscreen_shows_intro("after F11")
    session.screenshot(window, save_as=session.shot_path("f11.png"))

    # The pointer: moved over the picture it shows, left still it hides.
    session.xdotool("mousemove", "960", "540")
    session.xdotool("mousemove", "970", "545")
    wait_for("the pointer shown after it moved", lambda: not session.pointer_hidden(), 2, 0.05)
    wait_for("the pointer hidden while still", session.pointer_hidden, 5, 0.1)
    session.xdotool("mousemove", "980", "550")
    wait_for("the pointer shown again when moved", lambda: not session.pointer_hidden(), 2, 0.05)

    session.hold_chord(window, "F11", activate=True)
    geometry_becomes("back at its place and size", windowed)

    # Alt+Enter: fullscreen, and the intro goes on (a skip would leave it black for good).
    session.hold_chord(window, "alt", "Return", activate=True)
    geometry_becomes("covering the screen after Alt+Enter", full)
    fullscreen_shows_intro("after Alt+Enter: the intro was not skipped")

    session.hold_chord(window, "Escape", activate=True)
    geometry_becomes("back after Esc", windowed)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")


def case_display_scale(session, args):
    """A desktop that states 150 % or 200 % (Xft.dpi 144, 192): the window
    opens at 1440 x 960 or 1920 x 1280, every game pixel a uniform block."""
    digests, _ = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    pictures = {d for d in digests.values() if d != BLACK}
    for dpi in (144, 192):
        scale = 4 * dpi // 96
        size = WORDS["product_client_width"] * dpi // 96, WORDS["product_client_height"] * dpi // 96
        window = start(session, args, args.rom, screen="2560x1600x24", resources=f"Xft.dpi: {dpi}\n")
        got = session.size(window)
        expect(got == size, f"at Xft.dpi {dpi} the window is {got[0]} x {got[1]}, expected {size[0]} x {size[1]}")

        def crisp():
            session.check_alive("the scaled picture")
            return crisp_picture(session.screenshot(window), (0, 0) + size, scale, pictures)
        wait_for(f"a picture of {scale} x {scale} blocks equal to a headless frame", crisp, 20, 0.02)
        session.screenshot(window, save_as=session.shot_path(f"dpi-{dpi}.png"))
        session.close(window)
        code = session.wait_exit()
        expect(code == 0, f"exit code {code} after closing the window, expected 0")
        session.stop()


def case_small_screen(session, args):
    """Windows that cannot open at their size open at the largest whole
    multiple of 240 x 160 that fits, 4 x 4 or 3 x 3 blocks, wholly on the
    screen with their frame: 200 % (Xft.dpi 192) on a 1366 x 768 screen, on
    bare X and under a window manager; and 100 % on a screen 660 pixels high,
    where only the window manager's frame makes 960 x 640 too tall (made to
    fit once the window is shown and framed)."""
    digests, _ = load_capture(session, args, whole_intro_frames(args.capture, args.rom))
    pictures = {d for d in digests.values() if d != BLACK}
    rows = [("1366x768x24", 192, False, 4), ("1366x768x24", 192, True, 4), ("1280x660x24", 96, False, 4),
            ("1280x660x24", 96, True, 3)]
    for screen, dpi, window_manager, scale in rows:
        size = scale * 240, scale * 160
        screen_width, screen_height = (int(v) for v in screen.split("x")[:2])
        what = f"at {dpi} dpi on {screen_width} x {screen_height} " + \
               ("under a window manager" if window_manager else "on bare X")
        window = start(session, args, args.rom, screen=screen, resources=f"Xft.dpi: {dpi}\n",
                       window_manager=window_manager)
        wait_for(f"the window at {size[0]} x {size[1]} {what}", lambda: session.size(window) == size, 10, 0.05)
        frame = (0, 0, 0, 0)  # left, right, top, bottom
        if window_manager:
            extents = session.dpy.intern_atom("_NET_FRAME_EXTENTS")
            prop = wait_for("the frame's extents", lambda: session.dpy.create_resource_object("window", window)
                            .get_full_property(extents, 0), 10)
            frame = tuple(prop.value)

        def on_screen():
            x, y, w, h = session.geometry(window)
            return (x - frame[0] >= 0 and y - frame[2] >= 0 and x + w + frame[1] <= screen_width
                    and y + h + frame[3] <= screen_height)
        wait_for(f"the window and its frame {frame} wholly on the screen {what} "
                 f"(at {session.geometry(window)})", on_screen, 10, 0.05)

        def crisp():
            session.check_alive("the picture")
            return crisp_picture(session.screenshot(window), (0, 0) + size, scale, pictures)
        wait_for(f"a picture of {scale} x {scale} blocks equal to a headless frame {what}", crisp, 20, 0.02)
        session.close(window)
        code = session.wait_exit()
        expect(code == 0, f"exit code {code} after closing the window, expected 0")
        session.stop()


def case_frame_rate(session, args):
    """Under a window manager: the intro runs at the handheld's rate (the
    program's own present log, over 300 frames); minimised, the program makes
    no frames and hardly uses the processor, and once restored the clock
    starts again from then, at the same rate. A minimised window still closes."""
    log = os.path.join(session.work, "presents.log")
    session.start_x(window_manager=True)
    bindir = session.chooser_answers(args.rom)
    session.start_program(args.program, [bindir, "/usr/bin", "/bin"], {PRESENT_LOG_VARIABLE: log}, cwd=session.work)
    window = session.find_window(MAIN_TITLE)
    if not MEASURE_INTRO:
        time.sleep(1.5)
        session.xdotool("windowminimize", "--sync", str(window))
        time.sleep(0.5)
        before = cpu_seconds(session.program.pid)
        time.sleep(2)
        used = cpu_seconds(session.program.pid) - before
        print(f"minimised: {used * 1000:.0f} ms of processor time in 2 s")
        expect(used < 0.03, f"the minimised program used {used:.2f} s of processor time in 2 s")
        session.activate(window)
        time.sleep(0.5)
        expect_playing_processor_share([session.program.pid], "the SDL2 program under Xvfb")
        time.sleep(max(seconds_to_play(args.capture, args.rom) - 0.5 - 300 * 280896 / 16777216, 0))
    else:
        time.sleep(seconds_to_play(args.capture, args.rom))
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the window, expected 0")
    restarts = expect_handheld_rate(args.release_dir, log, "the SDL2 program under Xvfb")
    expect(MEASURE_INTRO or restarts >= 1, "the clock did not start again after the window was restored")
    if MEASURE_INTRO:
        return
    # Closing still works while minimised.
    session.start_program(args.program, [bindir, "/usr/bin", "/bin"], cwd=session.work)
    window = session.find_window(MAIN_TITLE)
    time.sleep(0.5)
    session.xdotool("windowminimize", "--sync", str(window))
    time.sleep(0.5)
    session.close(window)
    code = session.wait_exit()
    expect(code == 0, f"exit code {code} after closing the minimised window, expected 0")


CASES = {"cancel": case_cancel, "kdialog": case_kdialog, "refused": case_refused, "no-chooser": case_no_chooser,
         "real-zenity": case_real_zenity, "keys": case_keys, "pad": case_pad, "pad-first": case_pad_first, "pad-skip": case_pad_skip, "play": case_play, "skip-keys": case_skip_keys,
         "fullscreen": case_fullscreen, "display-scale": case_display_scale, "pad-nintendo": case_pad_nintendo,
         "pad-boot": case_pad_boot, "picture": case_picture, "pad-picture": case_pad_picture,
         "frame-rate": case_frame_rate, "failing-chooser": case_failing_chooser, "window-icon": case_window_icon,
         "small-screen": case_small_screen}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--rom")
    parser.add_argument("--capture")
    parser.add_argument("--probe")
    parser.add_argument("--shot-dir", help="keep the screenshots taken here")
    parser.add_argument("--release-dir", help="the build with orvalis-pacing-report")
    parser.add_argument("--icon-dir", help="the build's icons")
    parser.add_argument("--app-id", help="the desktop entry's id")
    args = parser.parse_args()
    session = Session(args.case, args.shot_dir)

    def explain():
        if session.program is not None:
            print(f"program stderr: {session.program_stderr()!r}")

    def finish(failed):
        session.stop()
        session.keep_or_remove(failed)
    return run_case(args.case, lambda: CASES[args.case](session, args), explain, finish)


if __name__ == "__main__":
    sys.exit(main())
