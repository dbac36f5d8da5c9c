"""An index is whole or absent.  Ctrl-C in the middle of a long rebuild
(2.5 million entries) ends the program with the terminal restored and leaves
no index (Create deleted the previous one, so that a rebuild needs room for
one index only), with nothing half-built in its place or beside it.  A
build that runs into the file-size limit (ulimit -f) is not killed: it gives
the failure report with the system's cause, Abort ends the program with the
terminal restored, and no index is left."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

MKDB = None  # the korvel_mkdb tool, from the command line


def deep_database(parent):
    """A data directory holding the deep made-up database (53 generations)."""
    data = h.make_data_dir(parent)
    subprocess.run([MKDB, "--synthetic", "deep", data], check=True, stdout=subprocess.DEVNULL)
    return data


def snapshot(data):
    """Every file of the directory with its bytes."""
    files = {}
    for name in h.files_in(data):
        with open(os.path.join(data, name), "rb") as f:
            files[name] = f.read()
    return files


def describe(files):
    return ", ".join("{} ({} bytes)".format(n, len(b)) for n, b in sorted(files.items()))


# Waits for what must come; generous, for a machine busy with other work.
WAIT = 30


def start_build(run, data, generations, rebuild):
    """Types the path, chooses Create when an index is offered, and answers
    the two questions; returns once the program has written the standby
    screen.  On a busy machine the build may be over, and the next screen
    drawn over the standby one, before the test reads either: the standby
    screen is looked for in what the program wrote, not on the screen."""
    run.wait_for_text("Enter drive:", timeout=WAIT)
    run.send(data.encode() + b"\r")
    if rebuild:
        run.wait_for_text("<C>reate new one ?", timeout=WAIT)
        run.send(b"c")
    run.wait_for_text("IF 1 :", timeout=WAIT)
    run.send(b"\r")
    run.wait_for_text("Enter Number of Generations", timeout=WAIT)
    start = len(run.received)
    run.send(generations.encode() + b"\r")
    run.wait_until(lambda: "Creating Index File" in h.plain_text(bytes(run.received[start:])),
                   WAIT, "the standby screen ('Creating Index File')")


def test_ctrl_c_during_a_long_rebuild(korvel):
    parent = tempfile.mkdtemp(prefix="korvel-idx-")
    try:
        data = deep_database(parent)
        # The previous index: three generations, built by a first run.
        status, output, _ = h.run_plain(korvel, data.encode() + b"\n\n3\nq", timeout=WAIT)
        h.check(status == 0, "the first build should end normally, not with {}:\n{!r}".format(
            status, h.plain_text(output)[-800:]))
        before = snapshot(data)
        h.check(len(before.get("korvel.idx", b"")) > 12,
                "the first build should leave an index: {}".format(describe(before)))
        # The rebuild takes a fraction of a second: the program is stopped
        # as soon as it has written the standby screen, so that Ctrl-C surely
        # meets it in the middle.  It runs at the lowest priority, so that on
        # a busy machine it is not the test that falls behind.  Tried a few
        # times in case it was quicker still.
        for attempt in range(10):
            run = h.Run(korvel, shell="nice -n 19 {k}")
            try:
                start_build(run, data, "53", rebuild=True)
                pid = run.program_pid()
                h.check(pid is not None, "the program's process was not found")
                os.kill(pid, signal.SIGSTOP)
                run.settle(0.2)
                if run.find("<D>escendant chart") is not None:
                    os.kill(pid, signal.SIGCONT)
                    continue  # the build was over before the stop
                run.send(b"\x03")
                run.settle(0.1)
                os.kill(pid, signal.SIGCONT)
                status = run.wait_exit(timeout=WAIT)
                h.check(status == 130, "Ctrl-C should end the program with 130, not {}".format(
                    status))
                if run.find("<D>escendant chart") is not None:
                    # The build was over before the stop after all: the menu
                    # was only waiting to be drawn when the program stopped.
                    continue
                run.check_terminal_restored()
                after = snapshot(data)
                without_index = {n: b for n, b in before.items() if n != "korvel.idx"}
                h.check(after == without_index,
                        "the data directory should hold what it held before the rebuild, "
                        "without the index:\n"
                        "  before: {}\n  after:  {}".format(describe(before), describe(after)))
                return
            finally:
                run.close()
        h.check(False, "the rebuild was always over before it could be interrupted")
    finally:
        shutil.rmtree(parent, ignore_errors=True)


def test_build_beyond_the_file_size_limit(korvel):
    # 2048 bytes (ulimit counts blocks of 512) against an index of 561
    # entries (6732 bytes).  Python ignores SIGXFSZ and its children would
    # inherit that: the program starts as from a shell, with the default
    # action (the end of the process).
    default = signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
    try:
        run = h.Run(korvel, before_start="ulimit -f 4")
    finally:
        signal.signal(signal.SIGXFSZ, default)
    try:
        data = deep_database(run.workdir)
        before = snapshot(data)
        start_build(run, data, "20", rebuild=False)
        run.wait_for_text("Enter <A>bort, or <R>etry", timeout=WAIT)
        row, _ = run.wait_for_text("Unknown Error Encountered.  Program Terminating.")
        h.check(run.row(row + 1) == "File too large",
                "the cause should stand under the message:\n" + run.dump())
        h.check(run.row(row - 1).strip().isdigit(),
                "the step number should stand above the message:\n" + run.dump())
        run.send(b"a")
        status = run.wait_exit(timeout=WAIT)
        h.check(status == 1, "Abort should end the program with 1, not {}".format(status))
        run.check_terminal_restored()
        after = snapshot(data)
        h.check(after == before, "no index should be left: {}".format(describe(after)))
    finally:
        run.close()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage: {} <korvel binary> <korvel_mkdb tool>".format(sys.argv[0]))
        sys.exit(2)
    MKDB = os.path.abspath(sys.argv[2])
    h.main([test_ctrl_c_during_a_long_rebuild, test_build_beyond_the_file_size_limit])
