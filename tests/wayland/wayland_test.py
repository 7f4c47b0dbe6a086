#!/usr/bin/python3
"""The SDL2 program under a headless Wayland compositor (sway), natively
(SDL_VIDEODRIVER=wayland) and through XWayland, at output scales 1 and 2:
the window at the desktop's scale, the picture equal to the headless run's,
F2 to the whole display and back, F11 in and out of fullscreen at the
fullscreen shape, natively no frames made while the window is out of sight,
Enter skipping the intro, the chooser's answer taken, and closing ending the
program.

usage: wayland_test.py CASE --program PATH --rom PATH --capture PATH
cases: native-1, native-2, xwayland-1, xwayland-2, native-cancel
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))

from xharness import (BLACK_DIGEST, WORDS, Image, cpu_seconds, expect, picture_timeline, run_capture,  # noqa: E402
                      run_case, shquote, stop_process, wait_for)

MAIN_TITLE = WORDS["product_window_title"]
# Out of sight the program makes no frames: it only wakes ten times a second
# for its events (measured: 0 %; making frames here uses 30 %).
HIDDEN_PROCESSOR_SHARE = 0.03
NOBODY = 65534  # sway refuses to run as root; it and its X clients run as nobody
WINDOW = WORDS["product_client_width"], WORDS["product_client_height"]
# Each output's size in physical pixels, and where the fullscreen picture goes
# on it (the program's shape rule: whole multiples of 240 x 160, centred).
OUTPUTS = {1: ((1920, 1080), (240, 60, 1440, 960)), 2: ((3840, 2160), (360, 40, 3120, 2080))}


def as_nobody(command):
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]


class Sway:
    def __init__(self, work, scale):
        self.work = work
        self.run_dir = os.path.join(work, "run")
        os.makedirs(self.run_dir)
        os.chown(self.run_dir, NOBODY, NOBODY)
        os.chmod(self.run_dir, 0o700)
        (width, height), _ = OUTPUTS[scale]
        config = os.path.join(work, "sway.conf")
        with open(config, "w") as f:
            # Floating windows keep the size they ask for; no title bar or border.
            f.write(f"output HEADLESS-1 mode {width}x{height} scale {scale}\nxwayland enable\n"
                    "default_border none\ndefault_floating_border none\nfor_window [title=\".*\"] floating enable\n"
                    f"exec echo $DISPLAY > {self.run_dir}/display\n")
        os.chmod(config, 0o644)
        self.log = open(os.path.join(work, "sway.log"), "w")
        env = dict(os.environ, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", XDG_RUNTIME_DIR=self.run_dir,
                   HOME=self.run_dir)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK"):
            env.pop(name, None)
        self.process = subprocess.Popen(as_nobody(["sway", "-c", config]), env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

        def ready():
            expect(self.process.poll() is None, f"sway ended: {open(self.log.name).read()[-2000:]}")
            names = os.listdir(self.run_dir)
            sockets = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
            ipc = [n for n in names if n.startswith("sway-ipc")]
            return (sockets[0], ipc[0]) if sockets and ipc and "display" in names else None
        self.wayland, ipc = wait_for("sway's sockets", ready, 20)
        self.swaysock = os.path.join(self.run_dir, ipc)
        with open(os.path.join(self.run_dir, "display")) as f:
            self.display = f.read().strip()

    def env(self):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.run_dir, WAYLAND_DISPLAY=self.wayland, SWAYSOCK=self.swaysock)
        env.pop("DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        return env

    def msg(self, *args):
        result = subprocess.run(["swaymsg", "-r", *args], env=self.env(), capture_output=True, text=True,
                                timeout=30)
        expect(result.returncode == 0, f"swaymsg {' '.join(args)} failed: {result.stderr.strip()}")
        return json.loads(result.stdout) if result.stdout.strip() else None

    def window(self, title):
        """The window's rectangle in the layout (logical pixels), or None."""
        def find(node):
            if node.get("name") == title and node.get("type") in ("con", "floating_con"):
                r = node["rect"]
                return r["x"], r["y"], r["width"], r["height"]
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None
        return find(self.msg("-t", "get_tree"))

    def screenshot(self):
        data = subprocess.run(["grim", "-t", "ppm", "-"], env=self.env(), capture_output=True, check=True,
                              timeout=30).stdout
        # P6 <width> <height> <maxval> then the pixels.
        fields, at = [], 2
        while len(fields) < 3:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(int(data[at:end]))
            at = end
        width, height, _ = fields
        return Image(width, height, data[at + 1:at + 1 + width * height * 3])

    def key(self, name):
        # SDL needs the virtual keyboard to live a moment before and after the key.
        subprocess.run(["wtype", "-s", "800", "-P", name, "-s", "100", "-p", name, "-s", "500"], env=self.env(),
                       check=True, timeout=30)

    def stop(self):
        stop_process(self.process)
        self.log.close()


def intro_pictures(args, work):
    """The digests of every picture the headless run shows in the intro but
    black (any of them may be on the screen when a screenshot is taken), in
    the sprite layer; those of the whole display that the sprite layer never
    shows; and those of the sprite layer that the whole display never shows."""
    length = int(run_capture(args.capture, "--rom", args.rom, "--trust-image", "--intro-length").strip())
    rows, whole = picture_timeline(args.capture, args.rom, length, os.path.join(work, "capture"))
    pictures = {r["digest"] for r in rows}
    pictures.discard(BLACK_DIGEST)
    whole_only = set(whole.values()) - pictures - {BLACK_DIGEST}
    sprites_only = pictures - set(whole.values())
    expect(pictures and whole_only and sprites_only, "the capture shows nothing")
    return pictures, whole_only, sprites_only


def shown(shot, area, pictures, block):
    """The picture in area (physical pixels) is a headless frame of the intro
    (and, where block is given, made of uniform block x block squares)."""
    picture = shot.crop(*area)
    if block and not picture.uniform_blocks(block):
        return False
    return picture.sample(240, 160).frame_digest() in pictures


def play(args, work, scale, native):
    what = f"{'natively' if native else 'through XWayland'} at scale {scale}"
    pictures, whole_only, sprites_only = intro_pictures(args, work)
    sway = Sway(work, scale)
    program = None
    try:
        # The program, the cartridge and the stand-in chooser where sway's user
        # can reach them too, whatever the build folder's permissions.
        bindir = os.path.join(work, "bin")
        os.makedirs(bindir)
        program_copy = shutil.copy(args.program, os.path.join(bindir, "orvalis"))
        rom = shutil.copy(args.rom, os.path.join(work, "orvalis-demo.gba"))
        with open(os.path.join(bindir, "zenity"), "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' {shquote(rom)}\n")
        for path in (work, bindir, program_copy, os.path.join(bindir, "zenity")):
            os.chmod(path, 0o755)
        os.chmod(rom, 0o644)
        env = sway.env()
        env["PATH"] = f"{bindir}:/usr/bin:/bin"
        if native:
            env["SDL_VIDEODRIVER"] = "wayland"
            command = [program_copy]
        else:
            env["DISPLAY"] = sway.display
            command = as_nobody([program_copy])  # XWayland takes clients of sway's user only
        stderr = open(os.path.join(work, "program.stderr"), "w")
        program = subprocess.Popen(command, env=env, cwd=work, stdout=subprocess.DEVNULL, stderr=stderr)

        def window():
            expect(program.poll() is None, f"the program ended {what}: {open(stderr.name).read()}")
            return sway.window(MAIN_TITLE)
        rect = wait_for(f"the window {what}", window, 20)
        expect(rect[2:] == WINDOW, f"{what} the window is {rect[2]} x {rect[3]}, not {WINDOW[0]} x {WINDOW[1]}")
        physical = tuple(v * scale for v in rect)
        # Natively every game pixel is an even block of buffer pixels at the
        # output's scale; through XWayland sway scales the X window itself.
        block = 4 * scale if native or scale == 1 else None
        wait_for(f"a picture of the intro in the window {what}",
                 lambda: shown(sway.screenshot(), physical, pictures, block), 20, 0.05)
        # F2 shows the whole display, and again the sprite layer.
        sway.key("F2")
        wait_for(f"the whole display after F2 {what}",
                 lambda: shown(sway.screenshot(), physical, whole_only, block), 20, 0.05)
        sway.key("F2")
        wait_for(f"the sprite layer after F2 again {what}",
                 lambda: shown(sway.screenshot(), physical, sprites_only, block), 20, 0.05)

        (width, height), fullscreen = OUTPUTS[scale]
        if not native:
            # X clients see the output in logical pixels, which sway scales up.
            fullscreen = tuple(v * scale for v in OUTPUTS[1][1])
        sway.key("F11")
        wait_for(f"the window in fullscreen {what}",
                 lambda: sway.window(MAIN_TITLE) == (0, 0, width // scale, height // scale), 10)

        def fullscreen_shown():
            shot = sway.screenshot()
            return shot.black_outside(*fullscreen) and shown(shot, fullscreen, pictures,
                                                             fullscreen[2] // 240 if native or scale == 1 else None)
        wait_for(f"the fullscreen picture at {fullscreen} {what}", fullscreen_shown, 20, 0.05)
        sway.key("F11")
        wait_for(f"the window back at {WINDOW[0]} x {WINDOW[1]} {what}",
                 lambda: (sway.window(MAIN_TITLE) or (0, 0, 0, 0))[2:] == WINDOW, 10)

        if native:
            # Out of sight (sway's scratchpad), no event says so, but the compositor stops
            # answering the presents: the program stops making frames until it is shown again.
            sway.msg(f'[title="^{MAIN_TITLE}$"]', "move", "scratchpad")
            time.sleep(1.5)
            before = cpu_seconds(program.pid)
            time.sleep(2)
            hidden_share = (cpu_seconds(program.pid) - before) / 2
            expect(hidden_share < HIDDEN_PROCESSOR_SHARE,
                   f"out of sight {what} the program used {hidden_share * 100:.0f} % of one core")
            sway.msg(f'[title="^{MAIN_TITLE}$"]', "scratchpad", "show")
            rect = wait_for(f"the window shown again {what}", lambda: sway.window(MAIN_TITLE), 10)
            area = tuple(v * scale for v in rect)
            wait_for(f"the intro's picture again after the window was shown {what}",
                     lambda: shown(sway.screenshot(), area, pictures, block), 20, 0.05)
            print(f"{what}: out of sight {hidden_share * 100:.1f} % of one core, then playing again")
        sway.key("Return")
        rect = sway.window(MAIN_TITLE)
        area = tuple(v * scale for v in rect)
        wait_for(f"a black picture after Enter {what}", lambda: not any(sway.screenshot().crop(*area).rgb), 10,
                 0.05)
        sway.msg(f'[title="^{MAIN_TITLE}$"]', "kill")
        code = program.wait(10)
        expect(code == 0, f"exit code {code} after closing the window {what}")
        print(f"{what}: window {WINDOW[0]} x {WINDOW[1]} ({WINDOW[0] * scale} x {WINDOW[1] * scale} pixels), "
              f"fullscreen picture {fullscreen}, Enter and close handled")
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        sway.stop()


def cancel(args, work):
    """Natively: the chooser cancelled, the notice shown (SDL's Wayland message
    box runs zenity too) and the program ends with exit code 0."""
    sway = Sway(work, 1)
    try:
        bindir = os.path.join(work, "bin")
        os.makedirs(bindir)
        record = os.path.join(work, "zenity.calls")
        with open(os.path.join(bindir, "zenity"), "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> {shquote(record)}\nexit 1\n")
        os.chmod(os.path.join(bindir, "zenity"), 0o755)
        env = dict(sway.env(), SDL_VIDEODRIVER="wayland", PATH=f"{bindir}:/usr/bin:/bin")
        result = subprocess.run([args.program], env=env, cwd=work, capture_output=True, text=True, timeout=60)
        expect(result.returncode == 0, f"exit code {result.returncode}: {result.stderr}")
        with open(record) as f:
            calls = f.read()
        expect("--file-selection" in calls and WORDS["product_no_image_caption"] in calls,
               f"zenity was not asked for the chooser and then the notice: {calls!r}")
    finally:
        sway.stop()


CASES = {"native-1": lambda a, w: play(a, w, 1, True), "native-2": lambda a, w: play(a, w, 2, True),
         "xwayland-1": lambda a, w: play(a, w, 1, False), "xwayland-2": lambda a, w: play(a, w, 2, False),
         "native-cancel": cancel}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--rom", required=True)
    parser.add_argument("--capture", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix=f"orvalis-wayland-{args.case}-")
    os.chmod(work, 0o755)

    def finish(failed):
        if failed:
            print(f"kept for inspection: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)
    return run_case(args.case, lambda: CASES[args.case](args, work), finish=finish)


if __name__ == "__main__":
    sys.exit(main())
