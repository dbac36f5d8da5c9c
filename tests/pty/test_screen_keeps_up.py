"""A large chart in a terminal that reads slowly, and a small one in a
terminal that keeps up.

A terminal that stops reading while a chart is written does not hold the
program back: the chart goes on in the program's screen model, and when the
terminal reads again it gets the rows that changed, not every line it
missed; when the program then waits for a key, the terminal shows exactly
the program's screen.  The screen the program holds is known from the
transcript that the same answers give on a pipe (the rows on the screen at
the end close it).  A terminal that keeps up gets every line of a small
chart, in order, so its scroll-back holds the chart whole."""

import os
import re
import shutil
import sys
import subprocess
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

GENERATIONS = 17  # 131,071 entries from the 380-person pedigree, about 16 MB of screen
MKDB = None


def transcript(korvel, answers, timeout=60):
    """The transcript that `answers` on a pipe give, as a list of rows."""
    status, output, _ = h.run_plain(korvel, answers, timeout=timeout)
    h.check(b"\x1b" not in output, "the transcript holds an escape byte")
    return status, output, output.decode("utf-8").split("\n")[:-1]


def screen_rows(run):
    """The terminal's rows down to the last one that is not blank."""
    rows = run.rows()
    while rows and rows[-1] == "":
        rows.pop()
    return rows


def chart_answers(run, data, destination=b"n"):
    run.wait_for_text("Enter drive:", timeout=5)
    run.send(data.encode() + b"\r")
    run.wait_for_text("xisting Index file", timeout=5)
    run.send(b"e")
    run.wait_for_text("<D>escendant chart", timeout=5)
    run.send(b"a")
    run.wait_for_text("Output to", timeout=5)
    run.send(destination)


def test_a_terminal_that_stops_reading_is_brought_up_to_date(korvel):
    work = tempfile.mkdtemp(prefix="korvel-slow-")
    run = None
    try:
        data = os.path.join(work, "data")
        made = subprocess.run([MKDB, "--synthetic", "pedigree", data],
                                stdout=subprocess.DEVNULL)
        h.check(made.returncode == 0, "korvel_mkdb failed")
        status, _, _ = h.run_plain(korvel, "{}\n\n{}\nQ".format(data, GENERATIONS).encode(),
                                   timeout=60)
        h.check(status == 0, "the index build ended with {}".format(status))
        status, stream, expected = transcript(korvel, "{}\nEAN".format(data).encode())
        h.check(status == 2 and expected[-1].startswith("    <N>ew Data Base"),
                "the piped chart should end at the restart dialogue; it ended with {}:\n{}".format(
                    status, "\n".join(expected[-5:])))

        run = h.Run(korvel)
        chart_answers(run, data)
        # The reader stops: the terminal's buffer fills at once.
        time.sleep(2)
        run.wait_for_text("<N>ew Data Base", timeout=60)
        run.settle(0.5)
        rows = screen_rows(run)
        h.check(len(rows) >= h.ROWS - 1 and rows == expected[-len(rows):],
                "the terminal should show the program's last screen:\n{}\nexpected:\n{}".format(
                    run.dump(), "\n".join(expected[-(h.ROWS - 1):])))
        row, col = run.find("<N>ew Data Base")
        h.check(run.is_bright(row, col + 1) and run.is_normal(row, col + 3),
                "the key letter should be bright, the rest normal:\n" + run.dump())
        # Frames of changed rows, not the lines in between: far fewer bytes
        # than the chart's lines.
        h.check(len(run.received) < len(stream) // 4,
                "the terminal got {} bytes; the chart's lines are {} bytes".format(
                    len(run.received), len(stream)))
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase", timeout=5)
        run.send(b"k")
        h.check(run.wait_exit(10) == 0, "the program should end normally:\n" + run.dump())
        run.check_terminal_restored()
    finally:
        if run is not None:
            run.close()
        shutil.rmtree(work, ignore_errors=True)


def test_a_terminal_that_keeps_up_gets_every_line(korvel):
    work = tempfile.mkdtemp(prefix="korvel-fast-")
    run = None
    try:
        data = os.path.join(work, "data")
        h.copy_sample(data)
        status, _, _ = h.run_plain(korvel, "{}\n\n8\nQ".format(data).encode())
        h.check(status == 0, "the index build ended with {}".format(status))
        _, _, expected = transcript(korvel, "{}\nEAN".format(data).encode())
        first = expected.index("                            AHNENTAFEL CHART")
        last = next(i for i, line in enumerate(expected) if "THE END" in line)
        chart = expected[first:last + 1]

        run = h.Run(korvel)
        chart_answers(run, data)
        run.read_fast(b"<N>ew Data Base", timeout=10)
        run.wait_for_text("<N>ew Data Base", timeout=5)
        # Line ends reach the emulator as CR CR LF (the terminal's own
        # output processing adds a CR to the program's CR LF).
        text = h.plain_text(bytes(run.received))
        lines = [line.rstrip(" ") for line in re.split(r"\r*\n", text)]
        at = lines.index(chart[0]) if chart[0] in lines else -1
        h.check(at >= 0 and lines[at:at + len(chart)] == chart,
                "the terminal should get every line of the chart in order; it got:\n{}".format(
                    "\n".join(lines[max(at, 0):max(at, 0) + len(chart)])))
        h.check(len(chart) > h.ROWS, "the chart should be longer than the screen")
    finally:
        if run is not None:
            run.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage: {} <korvel binary> <korvel_mkdb tool>".format(sys.argv[0]))
        sys.exit(2)
    MKDB = os.path.abspath(sys.argv[2])
    h.main([test_a_terminal_that_stops_reading_is_brought_up_to_date,
            test_a_terminal_that_keeps_up_gets_every_line])
