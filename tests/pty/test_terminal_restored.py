"""The terminal is given back exactly as it was found: its settings (stty
-g) after the run equal those before it, its own colours are back and the
cursor is visible.  Checked after the normal end (Q, Q, K), after Ctrl-C
while a line is being typed and while a single key is awaited, after
SIGTERM and every other signal that ends a process by default (SIGUSR1,
SIGALRM, SIGXCPU, ...) or a fault signal (SIGSEGV, SIGABRT, ...), and after
Ctrl-\\, which ends the program as Ctrl-C does (status 128 + 3).  While the
program runs the terminal is in raw mode, with Ctrl-C, Ctrl-Z and Ctrl-\\
still raising their signals.  When the terminal goes away (its other end is
closed) the program ends by itself instead of waiting or spinning."""

import os
import signal
import termios
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402


def reach_choice(run):
    """Types an empty directory at the path prompt and waits for the
    Re-enter/Quit choice."""
    data = h.make_data_dir(run.workdir)
    run.wait_for_text("Enter drive:", timeout=5)
    run.send(data.encode() + b"\r")
    run.wait_for_text("Press <R>e-enter or <Q>uit", timeout=5)
    run.settle()


def test_raw_mode_while_waiting(korvel):
    run = h.Run(korvel)
    try:
        reach_choice(run)
        # The master side of a pty reads the settings of the terminal.
        iflag, _, _, lflag, _, _, cc = termios.tcgetattr(run.child.child_fd)
        wrong = []
        for name, flags, flag, wanted in (
                ("ECHO", lflag, termios.ECHO, False),
                ("ICANON", lflag, termios.ICANON, False),
                ("IEXTEN", lflag, termios.IEXTEN, False),
                ("ISIG", lflag, termios.ISIG, True),
                ("IXON", iflag, termios.IXON, False),
                ("ICRNL", iflag, termios.ICRNL, False)):
            if bool(flags & flag) != wanted:
                wrong.append("{} should be {}".format(name, "on" if wanted else "off"))
        # Ctrl-Z and Ctrl-\ keep their meaning (suspend, quit), as set
        # before the program started.
        for name, index, wanted in (("VSUSP", termios.VSUSP, b"\x1a"),
                                    ("VQUIT", termios.VQUIT, b"\x1c")):
            value = cc[index]
            value = bytes([value]) if isinstance(value, int) else value
            if value != wanted:
                wrong.append("{} should be {!r}, it is {!r}".format(name, wanted, value))
        h.check(not wrong, "terminal settings while the program waits: " + "; ".join(wrong))
    finally:
        run.close()


def test_after_the_normal_end(korvel):
    run = h.Run(korvel)
    try:
        reach_choice(run)
        run.send(b"q")
        run.wait_for_text("<N>ew Data Base", timeout=5)
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase", timeout=5)
        run.send(b"k")
        status = run.wait_exit()
        h.check(status == 0, "the normal end should exit with 0, not {}".format(status))
        run.check_terminal_restored()
    finally:
        run.close()


def test_after_ctrl_c_while_typing_a_line(korvel):
    run = h.Run(korvel)
    try:
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(b"/tmp/half")
        run.wait_for_text("/tmp/half", timeout=5)
        run.send(b"\x03")
        status = run.wait_exit()
        h.check(status != 0, "Ctrl-C should end the program with a non-zero status")
        run.check_terminal_restored()
    finally:
        run.close()


def test_after_ctrl_c_at_a_choice(korvel):
    run = h.Run(korvel)
    try:
        reach_choice(run)
        run.send(b"\x03")
        status = run.wait_exit()
        h.check(status != 0, "Ctrl-C should end the program with a non-zero status")
        run.check_terminal_restored()
    finally:
        run.close()


def test_after_ctrl_backslash(korvel):
    for where, reach in (("at a typed line", lambda run: run.wait_for_text("Enter drive:")),
                         ("at a choice", reach_choice)):
        run = h.Run(korvel)
        try:
            reach(run)
            run.settle()
            run.send(b"\x1c")
            status = run.wait_exit()
            h.check(status == 128 + 3,
                    "Ctrl-\\ {} should end the program with 131, not {}".format(where, status))
            run.check_terminal_restored()
        finally:
            run.close()


def test_after_sigterm(korvel):
    run = h.Run(korvel)
    try:
        reach_choice(run)
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")
        os.kill(pid, signal.SIGTERM)
        status = run.wait_exit()
        h.check(status != 0, "SIGTERM should end the program with a non-zero status")
        run.check_terminal_restored()
    finally:
        run.close()


def test_after_any_signal_that_ends_a_process(korvel):
    # Signals whose default action ends a process (kill -USR1, timeout -s
    # ALRM, the CPU-time limit's SIGXCPU, a real-time signal) end the
    # program as SIGTERM does: status 128 + n, the terminal given back.
    for sig in (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                signal.SIGPROF, signal.SIGXCPU, signal.SIGIO, signal.SIGPWR, signal.SIGRTMIN,
                signal.SIGRTMAX):
        run = h.Run(korvel)
        try:
            reach_choice(run)
            pid = run.program_pid()
            h.check(pid is not None, "the program's process was not found")
            os.kill(pid, sig)
            status = run.wait_exit()
            h.check(status == 128 + sig, "{} should end the program with {}, not {}".format(
                signal.Signals(sig).name, 128 + sig, status))
            run.check_terminal_restored()
        finally:
            run.close()


def test_after_a_fault_signal(korvel):
    # A crash or an abort (here sent from outside) still gives the terminal
    # back before the signal takes its course: status 128 + n.
    for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT):
        run = h.Run(korvel, before_start="ulimit -c 0")
        try:
            reach_choice(run)
            pid = run.program_pid()
            h.check(pid is not None, "the program's process was not found")
            os.kill(pid, sig)
            status = run.wait_exit()
            # A sanitizer build (tools/ci-sanitize.sh sets ASAN_OPTIONS)
            # reports such a fault in its own way and status.
            expected = 128 + sig
            h.check(status == expected or (status != 0 and "ASAN_OPTIONS" in os.environ),
                    "{} should end the program with {}, not {}".format(
                        signal.Signals(sig).name, expected, status))
            run.check_terminal_restored()
        finally:
            run.close()


def test_ends_when_the_terminal_goes_away(korvel):
    run = h.Run(korvel)
    try:
        run.wait_for_text("Enter drive:", timeout=5)
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")
        run.child.close(force=False)  # hang up: the terminal's other end is gone
        deadline = time.monotonic() + 5
        while os.path.exists("/proc/{}".format(pid)) and time.monotonic() < deadline:
            with open("/proc/{}/stat".format(pid)) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    break  # ended, not yet reaped
            time.sleep(0.05)
        alive = False
        try:
            with open("/proc/{}/stat".format(pid)) as f:
                alive = f.read().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            pass
        if alive:
            used = run.cpu_seconds(pid)
            os.kill(pid, signal.SIGKILL)
            h.check(False, "the program still runs 5 s after the hang-up ({:.2f} s of CPU)"
                    .format(used))
    finally:
        run.close()


if __name__ == "__main__":
    h.main([
        test_raw_mode_while_waiting,
        test_after_the_normal_end,
        test_after_ctrl_c_while_typing_a_line,
        test_after_ctrl_c_at_a_choice,
        test_after_ctrl_backslash,
        test_after_sigterm,
        test_after_any_signal_that_ends_a_process,
        test_after_a_fault_signal,
        test_ends_when_the_terminal_goes_away,
    ])
