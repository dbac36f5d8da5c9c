"""Runs the korvel binary in a pseudo-terminal and reads its screen back.

The program runs in an 80x25 pty (TERM=xterm, LANG=C.UTF-8) under a small
shell wrapper that records the terminal's settings (stty -g) just before the
program starts and just after it ends, so a test can check that the program
gave the terminal back as it found it.  Everything the program writes is
fed to pyte, an independent terminal emulator, whose screen the tests read:
texts by row and column (1-based, as the program counts them) and the
colour and brightness of single cells.

Each test file is one CTest test: it is run as
    python3 test_x.py <korvel binary> <korvel_mkdb tool>
and exits 0 when every check passed, 1 otherwise, printing what was expected
next to the screen that was there.
"""

import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

import pexpect
import pyte

ROWS = 25
COLUMNS = 80
# A CUPS server socket that nobody serves (see Run).
NO_CUPS_SERVER = os.path.join(tempfile.gettempdir(), "korvel-no-cups", "cups.sock")


class Failure(Exception):
    """A check that did not hold; the message says what was expected."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def _terminal_signals_as_a_shell_has_them():
    """Runs in the child before the shell starts: the terminal's signals at
    their defaults, as a terminal's own shell has them.  A test run started
    in the background (or under nohup) ignores SIGINT and SIGQUIT (or
    SIGHUP), and the program keeps an ignored signal ignored, so Ctrl-C
    would do nothing."""
    for sig in (signal.SIGINT, signal.SIGQUIT, signal.SIGHUP, signal.SIGTERM):
        signal.signal(sig, signal.SIG_DFL)


class Run:
    """One run of the program in a pty."""

    def __init__(self, korvel, before_start="", shell=None, dimensions=None):
        """Starts `korvel`; `before_start` is shell text run first in the
        same terminal (for example to leave text on the screen); `shell`,
        when given, is shell text that runs the program, with {k} standing
        for it (as for run_plain); `dimensions` (rows, columns) is the size
        the terminal reports, when it is not the emulator's 25 x 80."""
        self.workdir = tempfile.mkdtemp(prefix="korvel-pty-")
        self._before = os.path.join(self.workdir, "stty.before")
        self._after = os.path.join(self.workdir, "stty.after")
        # A trapped SIGINT and SIGQUIT (not ignored ones, which the program
        # would inherit) keep the wrapper alive after Ctrl-C or Ctrl-\ to
        # record the settings.
        script = (
            "trap : INT QUIT; stty -g > {b}; {pre}\n"
            "{k}; status=$?; stty -g > {a}; exit $status").format(
            b=shlex.quote(self._before),
            a=shlex.quote(self._after),
            pre=before_start,
            k=(shell.format(k=shlex.quote(os.path.abspath(korvel))) if shell
               else shlex.quote(os.path.abspath(korvel))),
        )
        env = {
            "TERM": "xterm",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "PATH": "/usr/bin:/bin",
            "HOME": self.workdir,
            # The program looks for a CUPS printer at start-up: a socket
            # that nobody serves keeps it from asking the machine's own.
            "CUPS_SERVER": NO_CUPS_SERVER,
        }
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self._stream = pyte.ByteStream(self.screen)
        self.child = pexpect.spawn(
            "/bin/sh", ["-c", script], dimensions=dimensions or (ROWS, COLUMNS), env=env,
            cwd=self.workdir, preexec_fn=_terminal_signals_as_a_shell_has_them
        )
        self._eof = False
        self.status = None
        # Every byte read from the terminal, for tests of what the stream
        # held (the emulator keeps only the screen).
        self.received = bytearray()

    # Output --------------------------------------------------------------

    def pump(self, seconds):
        """Feeds what the program writes during `seconds` to the emulator."""
        deadline = time.monotonic() + seconds
        while not self._eof:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            try:
                data = self.child.read_nonblocking(65536, timeout=min(left, 0.05))
                self.received += data
                self._stream.feed(data)
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                self._eof = True

    def read_fast(self, marker, timeout):
        """Reads as fast as the bytes come, feeding the emulator only at the
        end, until `marker` (bytes) stands in what was read: a terminal that
        keeps up with anything."""
        deadline = time.monotonic() + timeout
        start = len(self.received)
        while not self._eof and marker not in plain_text(bytes(self.received[start:])).encode():
            if time.monotonic() >= deadline:
                break
            try:
                self.received += self.child.read_nonblocking(65536, timeout=0.05)
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                self._eof = True
        self._stream.feed(bytes(self.received[start:]))

    def wait_until(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            if predicate():
                return
            if time.monotonic() >= deadline or self._eof:
                self.pump(0.1)
                if predicate():
                    return
                raise Failure("expected {} within {} s; the screen was:\n{}".format(
                    what, timeout, self.dump()))
            self.pump(0.05)

    def wait_for_text(self, text, timeout=5):
        """Waits until `text` is shown somewhere on the screen; returns its
        (row, column), 1-based."""
        self.wait_until(lambda: self.find(text) is not None, timeout, repr(text))
        return self.find(text)

    def settle(self, seconds=0.3):
        """Lets the program write whatever it is going to write."""
        self.pump(seconds)

    # The screen ------------------------------------------------------------

    def row(self, n):
        """The text of row n (1-based), trailing blanks removed."""
        return self.screen.display[n - 1].rstrip()

    def rows(self):
        return [self.row(n) for n in range(1, self.screen.lines + 1)]

    def find(self, text):
        for n in range(1, self.screen.lines + 1):
            col = self.screen.display[n - 1].find(text)
            if col >= 0:
                return n, col + 1
        return None

    def first_column(self, n):
        """The column of the first non-blank character of row n, or None."""
        line = self.row(n)
        stripped = line.lstrip()
        return len(line) - len(stripped) + 1 if stripped else None

    def cell(self, row, column):
        return self.screen.buffer[row - 1][column - 1]

    def is_bright(self, row, column):
        """Colour 15 on 0: bright (bold) white on black."""
        c = self.cell(row, column)
        return c.bold and c.fg == "white" and c.bg == "black"

    def is_normal(self, row, column):
        """Colour 7 on 0: light grey (plain white) on black."""
        c = self.cell(row, column)
        return (not c.bold) and c.fg == "white" and c.bg == "black"

    def cursor(self):
        """The cursor's (row, column), 1-based."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def dump(self):
        lines = ["{:2d}|{}".format(n, self.row(n)) for n in range(1, self.screen.lines + 1)]
        lines.append("cursor at row {}, column {}".format(*self.cursor()))
        return "\n".join(lines)

    # Input ---------------------------------------------------------------

    def send(self, data):
        self.child.send(data)

    # The process ---------------------------------------------------------

    def program_pid(self):
        """The process id of the program (a child of the wrapper), or None."""
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/{}/stat".format(entry)) as f:
                    stat = f.read()
            except OSError:
                continue
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            ppid = int(stat[stat.rindex(")") + 2:].split()[1])
            if ppid == self.child.pid and name == "korvel":
                return int(entry)
        return None

    @staticmethod
    def cpu_seconds(pid):
        with open("/proc/{}/stat".format(pid)) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])  # utime, stime
        return ticks / os.sysconf("SC_CLK_TCK")

    def wait_exit(self, timeout=5):
        """Waits for the end of the program and its wrapper; returns the
        program's exit status (128 + n when a signal n ended it)."""
        deadline = time.monotonic() + timeout
        while self.child.isalive():
            if time.monotonic() >= deadline:
                raise Failure("the program did not end within {} s; the screen was:\n{}".format(
                    timeout, self.dump()))
            self.pump(0.05)
        self.pump(0.1)
        if self.child.exitstatus is not None:
            self.status = self.child.exitstatus
        else:
            self.status = 128 + self.child.signalstatus
        return self.status

    def settings_before(self):
        with open(self._before) as f:
            return f.read().strip()

    def settings_after(self):
        try:
            with open(self._after) as f:
                return f.read().strip()
        except OSError:
            return None

    def check_terminal_restored(self):
        """The settings after the run equal those before it, and the
        program left the terminal's own colours and a visible cursor."""
        before, after = self.settings_before(), self.settings_after()
        check(after == before,
              "terminal settings after the run differ from those before it:\n"
              "  before: {}\n  after:  {}".format(before, after))
        attrs = self.screen.cursor.attrs
        check(attrs.fg == "default" and attrs.bg == "default" and not attrs.bold,
              "the terminal's own colours were not given back (fg {}, bg {}, bold {})".format(
                  attrs.fg, attrs.bg, attrs.bold))
        check(not self.screen.cursor.hidden, "the cursor was left hidden")

    def close(self):
        if self.child.isalive():
            self.child.close(force=True)
        shutil.rmtree(self.workdir, ignore_errors=True)


class ShellRun(Run):
    """An interactive shell with job control (bash) in the pty, 80x25 as for
    Run; the test types its commands, the program among them, as a user
    would.  The shell's prompt is PROMPT."""

    PROMPT = "korvel-test$ "

    def __init__(self):  # pylint: disable=super-init-not-called
        self.workdir = tempfile.mkdtemp(prefix="korvel-pty-")
        env = {
            "TERM": "xterm",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "PATH": "/usr/bin:/bin",
            "HOME": self.workdir,
            "PS1": self.PROMPT,
            "HISTFILE": "/dev/null",
            "INPUTRC": "/dev/null",
        }
        self.screen = pyte.Screen(COLUMNS, ROWS)
        self._stream = pyte.ByteStream(self.screen)
        self.child = pexpect.spawn(
            "/bin/bash", ["--norc", "--noprofile", "-i"], dimensions=(ROWS, COLUMNS), env=env,
            cwd=self.workdir, preexec_fn=_terminal_signals_as_a_shell_has_them)
        self._eof = False
        self.status = None
        self.received = bytearray()
        self.wait_for_prompt()

    def prompts(self):
        return sum(line.count(self.PROMPT.strip()) for line in self.screen.display)

    def wait_for_prompt(self, timeout=5):
        """Waits until the shell's prompt stands at the cursor's row."""
        self.wait_until(
            lambda: self.row(self.cursor()[0]).rstrip().endswith(self.PROMPT.strip()),
            timeout, "the shell's prompt")

    def command(self, text, timeout=5):
        """Types a shell command and Enter, and waits for the next prompt."""
        prompts = self.prompts()
        self.send(text.encode() + b"\r")
        # The next prompt, not the one the command was typed at.
        self.wait_until(lambda: self.prompts() > prompts or self.screen.cursor.y >= ROWS - 1,
                        timeout, "the shell's next prompt after {!r}".format(text))
        self.settle(0.1)
        self.wait_for_prompt(timeout)

    def file_text(self, name):
        with open(os.path.join(self.workdir, name)) as f:
            return f.read().strip()

    def settings_now(self, name):
        """The terminal's settings as the shell's commands find them (stty -g),
        through a file in the work directory."""
        self.command("stty -g > " + name)
        return self.file_text(name)

    def process_state(self, pid):
        """The one-letter state of a process (R, S, T for stopped, ...)."""
        with open("/proc/{}/stat".format(pid)) as f:
            return f.read().rsplit(")", 1)[1].split()[0]


def make_data_dir(parent, name="data"):
    """An empty directory for the program to look for PAF files in."""
    path = os.path.join(parent, name)
    os.makedirs(path, exist_ok=True)
    return path


SAMPLE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                      "sample"))


def copy_sample(path):
    """A copy of the sample database in the new directory `path`: its three
    files only, not an index or report that trying the sample left there."""
    os.makedirs(path)
    for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
        shutil.copy(os.path.join(SAMPLE, name), path)
    return path


def write_pedigree(path):
    """Three people, where 2 and 3 are the parents of 1 and of themselves:
    every generation of the Ahnentafel chart is full, twice the one before
    (2^g - 1 entries for g generations)."""
    indiv = bytearray(92 * 4)
    indiv[1:3] = b" 3"
    for rin in (1, 2, 3):
        struct.pack_into("<h", indiv, 92 * rin + 78, 1)
    marr = bytearray(28 * 2)
    struct.pack_into("<hh", marr, 28, 2, 3)
    with open(os.path.join(path, "INDIV2.DAT"), "wb") as f:
        f.write(indiv)
    with open(os.path.join(path, "MARR2.DAT"), "wb") as f:
        f.write(marr)


def files_in(path):
    return sorted(os.listdir(path))


def plain_text(output):
    """The text of bytes written by the program, without its control
    sequences."""
    text = output.decode("utf-8", "replace") if isinstance(output, bytes) else output
    return re.sub(r"\x1b\[[0-9;?]*[ -/]*[@-~]", "", text)


def run_plain(korvel, stdin_bytes=None, timeout=5, shell=None):
    """Runs the program without a terminal: standard input from `stdin_bytes`
    (or /dev/null), standard output captured.  Returns (status, output,
    seconds taken); raises Failure when it does not end in time."""
    command = ["/bin/sh", "-c", shell.format(k=shlex.quote(korvel))] if shell else [korvel]
    start = time.monotonic()
    try:
        done = subprocess.run(
            command,
            input=stdin_bytes,
            stdin=None if stdin_bytes is not None else subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            timeout=timeout,
            env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "CUPS_SERVER": NO_CUPS_SERVER},
        )
    except subprocess.TimeoutExpired as e:
        raise Failure("the program did not end within {} s; it wrote:\n{!r}".format(
            timeout, (e.output or b"")[-2000:]))
    return done.returncode, done.stdout, time.monotonic() - start


def main(tests):
    """Runs each test function with the path of the binary; exits 1 when
    any of them failed."""
    if len(sys.argv) < 2:
        print("usage: {} <korvel binary> [<korvel_mkdb tool>]".format(sys.argv[0]))
        sys.exit(2)
    korvel = os.path.abspath(sys.argv[1])
    failed = 0
    for test in tests:
        try:
            test(korvel)
            print("PASS", test.__name__)
        except Failure as e:
            failed += 1
            print("FAIL", test.__name__)
            print(str(e))
        except Exception:
            failed += 1
            print("FAIL", test.__name__, "(error in the test)")
            traceback.print_exc()
        sys.stdout.flush()
    sys.exit(1 if failed else 0)
