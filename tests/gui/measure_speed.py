#!/usr/bin/python3
"""Measures the CPU use of the program while the intro runs under Xvfb, with
the frame clock's report on the same stretch (a measurement, not a test).

usage: measure_speed.py --program PATH --release-dir DIR --rom PATH [--frames N]
"""

import argparse
import os
import statistics
import sys
import time

from gui_harness import PRESENT_LOG_VARIABLE, WORDS, Session, cpu_seconds, pacing_report


def thread_ticks(pid):
    """{thread name: utime + stime} of every thread of the process."""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                head, tail = f.read().rsplit(")", 1)
            name = head.split("(", 1)[1] + f"/{tid}"
            fields = tail.split()
            out[name] = int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--release-dir", required=True, help="the build with orvalis-pacing-report")
    parser.add_argument("--rom", required=True)
    parser.add_argument("--frames", type=int, default=400)
    args = parser.parse_args()

    session = Session("speed")
    log = os.path.join(session.work, "presents.log")
    try:
        session.start_x()
        bindir = session.chooser_answers(args.rom)
        session.start_program(args.program, [bindir, "/usr/bin", "/bin"], {PRESENT_LOG_VARIABLE: log})
        window = session.find_window(WORDS["product_window_title"])
        pid = session.program.pid
        ticks_per_second = os.sysconf("SC_CLK_TCK")
        time.sleep(1.0)  # past the start-up, into the intro
        start_threads, start_cpu, start = thread_ticks(pid), cpu_seconds(pid), time.monotonic()
        time.sleep(args.frames * 0.0165)
        end_threads, end_cpu, end = thread_ticks(pid), cpu_seconds(pid), time.monotonic()
        session.close(window)
        session.wait_exit()
        cpu = (end_cpu - start_cpu) / (end - start) * 100
        print(pacing_report(args.release_dir, log, args.frames)[0].rstrip())
        print(f"CPU: {cpu:.2f} % of one core over {end - start:.1f} s")
        for name, ticks in sorted(end_threads.items()):
            used = (ticks - start_threads.get(name, 0)) / ticks_per_second / (end - start) * 100
            if used > 0:
                print(f"  thread {name}: {used:.2f} %")
    finally:
        session.stop()
        session.keep_or_remove(False)


if __name__ == "__main__":
    sys.exit(main())
