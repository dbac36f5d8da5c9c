"""The terminal is shared with the shell and its other jobs.

The program writes to the terminal through a file description of its own:
the one that the shell and every job share never becomes non-blocking, not
even for a moment of a large chart, so a program killed by SIGKILL in the
middle of one leaves nothing that makes the next command fail ("Resource
temporarily unavailable").  Continued in the background (Ctrl-Z, bg), the
program writes nothing to the terminal: the chart goes on, its wait for a
key stops the job as a read from the terminal does (SIGTTIN), and fg draws
its screen anew.  Started in the background ("&"), it leaves the terminal
and its settings alone until fg."""

import os
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

O_NONBLOCK = os.O_NONBLOCK


def description_flags(pid, fd):
    """The file status flags of descriptor `fd` of process `pid`."""
    with open("/proc/{}/fdinfo/{}".format(pid, fd)) as f:
        for line in f:
            if line.startswith("flags:"):
                return int(line.split()[1], 8)
    raise h.Failure("no flags for descriptor {} of process {}".format(fd, pid))


def pedigree_with_index(parent, generations):
    data = h.make_data_dir(parent)
    h.write_pedigree(data)
    status, _, _ = h.run_plain(
        KORVEL, "{}\n\n{}\nQ".format(data, generations).encode(), timeout=60)
    h.check(status == 0, "the index build ended with {}".format(status))
    return data


def test_a_killed_chart_leaves_the_shared_terminal_as_it_was(korvel):
    # After the program, `head` reads three bytes typed at the terminal
    # through the description that the program's wrapper shell shares.
    run = h.Run(korvel, shell="{k}; head -c 3 > head.out 2> head.err; echo $? > head.status")
    try:
        data = pedigree_with_index(run.workdir, 20)
        run.wait_for_text("Enter drive:")
        run.send(data.encode() + b"\r")
        run.wait_for_text("xisting Index file")
        run.send(b"e")
        run.wait_for_text("<D>escendant chart")
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")
        shell = run.child.pid
        flags = description_flags(shell, 1)
        h.check(flags & O_NONBLOCK == 0, "the terminal was non-blocking before the chart")

        # The flags are watched all through the chart, read as fast as the
        # program writes, until the program is killed in its middle.
        seen = []
        watching = threading.Event()
        watching.set()

        def watch():
            while watching.is_set():
                try:
                    seen.append(description_flags(shell, 1))
                except (OSError, h.Failure):
                    return

        watcher = threading.Thread(target=watch)
        watcher.start()
        try:
            run.send(b"a")
            run.read_fast(b"Output to", timeout=5)
            run.send(b"d")
            report = os.path.join(data, "AHNENTAF.TXT")
            deadline = time.monotonic() + 20
            while not (os.path.exists(report) and os.path.getsize(report) > 2000000):
                h.check(time.monotonic() < deadline, "the chart did not get under way")
                try:
                    run.child.read_nonblocking(65536, timeout=0.001)
                except Exception:  # pexpect.TIMEOUT
                    pass
            os.kill(pid, signal.SIGKILL)
        finally:
            watching.clear()
            watcher.join()
        at_death = description_flags(shell, 1)
        h.check(at_death & O_NONBLOCK == 0,
                "the shared terminal is left non-blocking after the program was killed")
        h.check(seen and all(f & O_NONBLOCK == 0 for f in seen),
                "the shared terminal was non-blocking during the chart in {} of {} looks".format(
                    sum(1 for f in seen if f & O_NONBLOCK), len(seen)))
        # The next command reads the terminal as usual.
        time.sleep(0.3)
        run.send(b"abc")
        status_file = os.path.join(run.workdir, "head.status")
        deadline = time.monotonic() + 5
        while not os.path.exists(status_file) or not open(status_file).read().strip():
            h.check(time.monotonic() < deadline, "head did not end after it was typed to")
            run.pump(0.05)
        with open(os.path.join(run.workdir, "head.err")) as f:
            err = f.read()
        h.check(open(status_file).read().strip() == "0" and not err,
                "the command after the killed program failed: {}".format(err.strip()))
        with open(os.path.join(run.workdir, "head.out"), "rb") as f:
            h.check(f.read() == b"abc", "head did not get what was typed")
    finally:
        run.close()


def test_in_the_background_the_program_writes_nothing(korvel):
    generations = 19
    entries = 2 ** generations - 1
    run = h.ShellRun()
    try:
        data = pedigree_with_index(run.workdir, generations)
        before = run.settings_now("stty.before")
        run.send(korvel.encode() + b"\r")
        run.wait_for_text("Enter drive:")
        run.send(data.encode() + b"\r")
        run.wait_for_text("xisting Index file")
        run.send(b"e")
        run.wait_for_text("<D>escendant chart")
        run.send(b"a")
        run.wait_for_text("<D>isk file")
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")
        run.send(b"d")
        report = os.path.join(data, "AHNENTAF.TXT")
        deadline = time.monotonic() + 20
        while not (os.path.exists(report) and os.path.getsize(report) > (entries // 64) * 100):
            h.check(time.monotonic() < deadline, "the chart did not get under way within 20 s")
            try:
                run.child.read_nonblocking(65536, timeout=0.01)
            except Exception:  # pexpect.TIMEOUT
                pass
        run.send(b"\x1a")
        deadline = time.monotonic() + 5
        while run.process_state(pid) != "T":
            h.check(time.monotonic() < deadline, "Ctrl-Z did not stop the chart")
            try:
                run.child.read_nonblocking(65536, timeout=0.01)
            except Exception:  # pexpect.TIMEOUT
                pass
        run.pump(0.3)
        run.screen.reset()
        run.send(b"\r")
        run.wait_for_prompt()

        at_bg = len(run.received)
        run.command("bg")
        # The chart runs to its end in the background; the wait for a key
        # of the restart dialogue stops the job.
        deadline = time.monotonic() + 60
        while run.process_state(pid) != "T":
            h.check(time.monotonic() < deadline,
                    "the program in the background should stop at its wait for a key "
                    "(state {})".format(run.process_state(pid)))
            run.pump(0.05)
        run.pump(0.3)
        written = bytes(run.received[at_bg:])
        h.check(b"\x1b[0;" not in written and b"Data Base" not in written
                and b"\x1b[2J" not in written,
                "the program wrote to the terminal in the background:\n{!r}".format(
                    written[:600]))
        with open(report, "rb") as f:
            f.seek(-200, os.SEEK_END)
            h.check("\r\n {} ".format(entries).encode() in f.read(),
                    "the chart should have run to its last entry in the background")
        during = run.settings_now("stty.during")
        h.check(during == before,
                "the terminal's settings while the program is in the background differ:\n"
                "  before: {}\n  during: {}".format(before, during))

        run.send(b"fg\r")
        run.wait_for_text("<N>ew Data Base", timeout=10)
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase")
        run.send(b"k")
        run.wait_for_prompt()
        run.command("echo status=$?")
        h.check(run.find("status=0") is not None,
                "the program should end with status 0:\n" + run.dump())
    finally:
        run.close()


def test_started_in_the_background(korvel):
    # Started with "&", the program leaves the terminal to the shell (its
    # settings too) and stops at its first wait for a key; fg gives it the
    # terminal, raw mode and its screen.
    run = h.ShellRun()
    try:
        data = h.make_data_dir(run.workdir)
        before = run.settings_now("stty.before")
        at_start = len(run.received)
        run.command(korvel + " &")
        deadline = time.monotonic() + 5
        pid = None
        while pid is None or run.process_state(pid) != "T":
            h.check(time.monotonic() < deadline,
                    "the program started in the background should stop at its first wait "
                    "for a key")
            pid = pid or run.program_pid()
            run.pump(0.05)
        written = bytes(run.received[at_start:])
        h.check(b"\x1b[0;" not in written and b"Enter drive" not in written,
                "the program wrote to the terminal in the background:\n{!r}".format(
                    written[:600]))
        during = run.settings_now("stty.during")
        h.check(during == before,
                "the program in the background changed the terminal's settings:\n"
                "  before: {}\n  during: {}".format(before, during))
        run.send(b"fg\r")
        run.wait_for_text("Enter drive:", timeout=5)
        run.settle(0.2)
        run.send(data.encode() + b"\r")
        run.wait_for_text("PAF data not found in " + data + "/")
        run.send(b"q")
        run.wait_for_text("<N>ew Data Base")
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase")
        run.send(b"k")
        run.wait_for_prompt()
        run.command("echo status=$?")
        h.check(run.find("status=0") is not None,
                "the program should end with status 0:\n" + run.dump())
        after = run.settings_now("stty.after")
        h.check(after == before,
                "the terminal's settings after the run differ from those before it:\n"
                "  before: {}\n  after:  {}".format(before, after))
    finally:
        run.close()


KORVEL = None

if __name__ == "__main__":
    KORVEL = os.path.abspath(sys.argv[1])
    h.main([test_a_killed_chart_leaves_the_shared_terminal_as_it_was,
            test_in_the_background_the_program_writes_nothing,
            test_started_in_the_background])
