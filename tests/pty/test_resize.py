"""A resized terminal (SIGWINCH) gets the whole screen drawn anew.

At a prompt the screen is drawn again at once, also on a terminal that
blanked itself on the resize; a taller terminal shows the program's rows
at its top, a shorter one the rows down to the cursor's, and typing goes
on.  During a large chart the next frame draws the whole screen, so that
the wait for a key at its end shows exactly the program's last rows,
prompt whole, on the terminal's new size."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402


def rows_of(run):
    """The emulator's rows, whatever its size, trailing blanks removed."""
    return [line.rstrip() for line in run.screen.display]


def find(run, text):
    for n, line in enumerate(run.screen.display, start=1):
        if text in line:
            return n
    return None


def wait_for(run, text, timeout=5):
    run.wait_until(lambda: find(run, text) is not None, timeout,
                   "{!r} on the resized screen:\n{}".format(text, "\n".join(rows_of(run))))


def resize(run, rows, blank=True):
    """The terminal takes `rows` rows (80 columns), blanked as some
    terminals do on a resize, and tells the program (SIGWINCH)."""
    if blank:
        run.pump(0.05)
    run.screen.resize(rows, h.COLUMNS)
    if blank:
        run.screen.reset()
    run.child.setwinsize(rows, h.COLUMNS)


def test_a_resize_at_a_prompt(korvel):
    for rows in (30, 20):
        run = h.Run(korvel)
        try:
            data = h.make_data_dir(run.workdir)
            prompt = "Enter drive:\\path of PAF data files ?  "
            run.wait_for_text(prompt)
            typed = data[:-3]
            run.send(typed.encode())
            run.wait_for_text(prompt + typed)
            run.settle(0.2)
            screen = [line for line in run.rows()]
            resize(run, rows)
            wait_for(run, prompt + typed)
            shown = rows_of(run)
            h.check(shown[:len(screen)] == screen[:rows] and
                    all(line == "" for line in shown[len(screen):]),
                    "{} rows: the screen should be drawn anew as it was:\n{}\nexpected:\n{}"
                    .format(rows, "\n".join(shown), "\n".join(screen)))
            # Typing goes on where it was.
            run.send(data[-3:].encode() + b"\r")
            wait_for(run, "PAF data not found in " + data + "/")
        finally:
            run.close()


def test_a_resize_during_a_large_chart(korvel):
    generations = 21  # 2,097,151 entries
    # A lower priority for the program, so that on a busy machine the test
    # still gets to resize the terminal while the chart runs.
    run = h.Run(korvel, shell="nice -n 10 {k}")
    try:
        data = h.make_data_dir(run.workdir)
        h.write_pedigree(data)
        status, _, _ = h.run_plain(korvel, "{}\n\n{}\nQ".format(data, generations).encode(),
                                   timeout=60)
        h.check(status == 0, "the index build ended with {}".format(status))
        status, piped, _ = h.run_plain(korvel, "{}\nEAN".format(data).encode(), timeout=60)
        expected = piped.decode("utf-8").split("\n")[:-1]

        run.wait_for_text("Enter drive:")
        run.send(data.encode() + b"\r")
        run.wait_for_text("xisting Index file")
        run.send(b"e")
        run.wait_for_text("<D>escendant chart")
        run.send(b"a")
        run.wait_for_text("<D>isk file")
        run.send(b"n")
        # The terminal changes its height again and again while the chart
        # runs (as when a window's edge is dragged), then settles at 20
        # rows, blanked.
        resized_during = 0
        seen = b""
        deadline = time.monotonic() + 120
        rows = 30
        while b">ew Data Base" not in seen:
            h.check(time.monotonic() < deadline, "the chart did not end within 120 s")
            rows = 52 - rows  # 22, 30, 22, ...
            run.child.setwinsize(rows, h.COLUMNS)
            resized_during += 1
            try:
                seen = seen[-100:] + run.child.read_nonblocking(65536, timeout=0.002)
            except Exception:  # pexpect.TIMEOUT
                pass
        h.check(resized_during > 3, "the chart ended before the terminal was resized")
        run.pump(0.3)
        resize(run, 20)
        wait_for(run, "<N>ew Data Base", timeout=60)
        run.settle(0.5)
        shown = rows_of(run)
        while shown and shown[-1] == "":
            shown.pop()
        h.check(len(shown) >= 19 and shown == expected[-len(shown):],
                "the shorter terminal should show the program's last rows:\n{}\nexpected:\n{}"
                .format("\n".join(shown), "\n".join(expected[-20:])))
        run.send(b"q")
        wait_for(run, "<K>eep or <E>rase")
        run.send(b"k")
        h.check(run.wait_exit(10) == 0, "the program should end normally")
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_a_resize_at_a_prompt, test_a_resize_during_a_large_chart])
