"""The program as a shell job, in an interactive bash with job control.

Ctrl-Z suspends it: while it is stopped the shell's commands find the
terminal's settings as they were before the program started, and its own
colours.  `fg` resumes it: raw mode again, the screen drawn anew exactly as
it was (the shell's lines are gone), and the dialogue goes on where it
waited, with what was typed so far on the line kept and nothing typed to the
shell taken as the program's input.  A stop from outside (SIGSTOP) and a
continue are met the same way, and so is a job continued in the background
(bg) and brought back later.  During a long chart, with no wait for a key,
Ctrl-Z stops the program at once and `fg` lets the chart run to its end."""

import os
import signal
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

PATH_PROMPT = "Enter drive:\\path of PAF data files ?  "


def raw_mode_problems(run):
    """What is wrong with the terminal's settings for the program's raw mode."""
    iflag, _, _, lflag, _, _, _ = termios.tcgetattr(run.child.child_fd)
    wrong = []
    for name, flags, flag, wanted in (
            ("ECHO", lflag, termios.ECHO, False),
            ("ICANON", lflag, termios.ICANON, False),
            ("ISIG", lflag, termios.ISIG, True),
            ("ICRNL", iflag, termios.ICRNL, False)):
        if bool(flags & flag) != wanted:
            wrong.append("{} should be {}".format(name, "on" if wanted else "off"))
    return wrong


def stop_by_ctrl_z(run, pid):
    run.send(b"\x1a")


def stop_from_outside(run, pid):
    os.kill(pid, signal.SIGSTOP)


def suspend_and_resume(korvel, how, stop, own_colours, meanwhile):
    run = h.ShellRun()
    try:
        data = h.make_data_dir(run.workdir)
        before = run.settings_now("stty.before")
        run.send(korvel.encode() + b"\r")
        run.wait_for_text(PATH_PROMPT)
        typed = data[:-3]
        run.send(typed.encode())
        run.wait_for_text(PATH_PROMPT + typed)
        run.settle(0.2)
        screen, cursor = run.rows(), run.cursor()
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")

        stop(run, pid)
        run.wait_for_text("Stopped", timeout=3)
        run.wait_for_prompt()
        h.check(run.process_state(pid) == "T",
                "{}: the program should be stopped, its state is {}".format(
                    how, run.process_state(pid)))
        if own_colours:
            attrs = run.screen.cursor.attrs
            h.check(attrs.fg == "default" and attrs.bg == "default" and not attrs.bold,
                    "{}: the terminal's own colours should be back while the program is "
                    "stopped (fg {}, bg {}, bold {})".format(how, attrs.fg, attrs.bg,
                                                             attrs.bold))
        during = run.settings_now("stty.during")
        h.check(during == before,
                "{}: the terminal's settings while the program is stopped differ from "
                "those before it:\n  before: {}\n  during: {}".format(how, before, during))
        for command in meanwhile:
            run.command(command)
        run.command("echo typed to the shell")
        h.check(run.find("typed to the shell") is not None,
                "{}: the shell should have had the line typed to it:\n{}".format(
                    how, run.dump()))

        # "XYZ" is typed before the shell has resumed the program: it
        # belongs to the time the program was stopped.
        run.send(b"fg\rXYZ")
        run.wait_until(lambda: run.rows() == screen and run.cursor() == cursor, 10,
                       "{}: the program's screen drawn anew after fg, as it was:\n{}".format(
                           how, "\n".join(screen)))
        h.check(run.is_bright(7, 21) and run.is_normal(7, 15),
                "{}: the colours of the prompt should be drawn anew:\n{}".format(
                    how, run.dump()))
        wrong = raw_mode_problems(run)
        h.check(not wrong, "{}: after fg: {}".format(how, "; ".join(wrong)))

        # The line typed so far is kept; its end is typed now.
        run.send(data[-3:].encode() + b"\r")
        run.wait_for_text("PAF data not found in " + data + "/", timeout=5)
        h.check(run.find("XYZ") is None and run.find("typed to") is None,
                "{}: text typed while the program was stopped reached it:\n{}".format(
                    how, run.dump()))
        run.send(b"q")
        run.wait_for_text("<N>ew Data Base")
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase")
        run.send(b"k")
        run.wait_for_prompt()
        run.command("echo status=$?")
        h.check(run.find("status=0") is not None,
                "{}: the program should end with status 0:\n{}".format(how, run.dump()))
        after = run.settings_now("stty.after")
        h.check(after == before,
                "{}: the terminal's settings after the run differ from those before it:\n"
                "  before: {}\n  after:  {}".format(how, before, after))
    finally:
        run.close()


def test_suspend_and_resume_at_a_typed_line(korvel):
    for how, stop, own_colours, meanwhile in (
            ("Ctrl-Z", stop_by_ctrl_z, True, []),
            # The program cannot act on SIGSTOP; only the resume is its own.
            ("SIGSTOP from outside", stop_from_outside, False, []),
            # Continued in the background it leaves the terminal to the
            # shell (and stops again when it reads from it).
            ("Ctrl-Z, then bg", stop_by_ctrl_z, True, ["bg"])):
        try:
            suspend_and_resume(korvel, how, stop, own_colours, meanwhile)
        except h.Failure as failure:
            if not meanwhile:
                raise
            # Seldom (about one run in fifty, on a loaded machine) this case
            # has stopped short: the shell had not run the command typed
            # while the program was in the background, and after fg the
            # screen was not drawn anew.  Until that is understood the case
            # runs once more, and the first failure is shown.
            print("RETRY {}: {}".format(how, str(failure).splitlines()[0]))
            suspend_and_resume(korvel, how, stop, own_colours, meanwhile)


def read_raw(run, until, timeout, pace=None, seen=b""):
    """Reads the terminal's output without the emulator (a long chart is
    more than it can take in a test) until `until` is in it (or in `seen`,
    read before); with `pace`, at most 64 KB per `pace` seconds, as a slow
    terminal would.  Returns the last part of what was read."""
    deadline = time.monotonic() + timeout
    while until not in seen:
        h.check(time.monotonic() < deadline,
                "expected {!r} within {} s; the last output was:\n{!r}".format(
                    until, timeout, seen[-600:]))
        try:
            seen = seen[-4096:] + run.child.read_nonblocking(65536, timeout=0.05)
        except Exception:  # pexpect.TIMEOUT
            pass
        if pace:
            time.sleep(pace)
    return seen


def test_suspend_during_a_long_chart(korvel):
    generations = 19
    entries = 2 ** generations - 1
    run = h.ShellRun()
    try:
        data = h.make_data_dir(run.workdir)
        h.write_pedigree(data)
        before = run.settings_now("stty.before")
        run.send(korvel.encode() + b"\r")
        run.wait_for_text(PATH_PROMPT)
        run.send(data.encode() + b"\r")
        run.wait_for_text("Enter base RIN")
        run.send(b"\r")
        run.wait_for_text("Enter Number of Generations")
        run.send(str(generations).encode() + b"\r")
        run.wait_for_text("<D>escendant chart", timeout=20)
        run.send(b"a")
        run.wait_for_text("<D>isk file")
        run.send(b"d")
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")
        # Well into the chart: its report file has grown past the first
        # sixty-fourth of its entries (the screen of a slow terminal skips
        # lines, so the file is what tells).
        report_path = os.path.join(data, "AHNENTAF.TXT")
        deadline = time.monotonic() + 20
        while not (os.path.exists(report_path) and
                   os.path.getsize(report_path) > (entries // 64) * 100):
            h.check(time.monotonic() < deadline,
                    "the chart did not get under way within 20 s")
            try:
                run.child.read_nonblocking(65536, timeout=0.05)
            except Exception:  # pexpect.TIMEOUT
                pass
            time.sleep(0.01)

        run.send(b"\x1a")
        sent = time.monotonic()
        seen = b""
        while run.process_state(pid) != "T":
            h.check(time.monotonic() - sent < 2.0,
                    "the chart did not stop within 2 s of Ctrl-Z (state {})".format(
                        run.process_state(pid)))
            try:
                seen = seen[-4096:] + run.child.read_nonblocking(65536, timeout=0.01)
            except Exception:  # pexpect.TIMEOUT
                pass
        cpu = run.cpu_seconds(pid)
        read_raw(run, b"Stopped", timeout=3, seen=seen)
        time.sleep(0.3)
        h.check(run.cpu_seconds(pid) == cpu, "the stopped program still runs")
        run.screen.reset()
        during = run.settings_now("stty.during")
        h.check(during == before,
                "the terminal's settings while the chart is stopped differ from those "
                "before it:\n  before: {}\n  during: {}".format(before, during))

        run.send(b"fg\r")
        read_raw(run, b">ame Data Base", timeout=60)
        run.screen.reset()
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase")
        run.send(b"k")
        run.wait_for_prompt()
        run.command("echo status=$?")
        h.check(run.find("status=0") is not None,
                "the program should end with status 0:\n" + run.dump())
        with open(os.path.join(data, "AHNENTAF.TXT"), "rb") as f:
            report = f.read()
        last = "\r\n {} ".format(entries).encode()
        h.check(last in report[-200:],
                "the chart on the disk should run to its last entry {}; it ends:\n{!r}".format(
                    entries, report[-200:]))
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_suspend_and_resume_at_a_typed_line, test_suspend_during_a_long_chart])
