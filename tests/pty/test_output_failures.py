"""A transcript that cannot be written ends the run and says so.

With standard output a file that takes no more (the full device /dev/full,
a file-size limit reached in the middle of a chart), the program ends at
once with one line on standard error naming the cause and exit status 1,
instead of going on and ending with status 0 and a log cut short.

A transcript whose reader has stopped reading (a pipe that is full) holds
the chart back, as any pipe does, but not a signal: Ctrl-C, SIGTERM or
SIGHUP ends the program at once with its status 128 + n, the rest of the
transcript dropped."""

import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

MESSAGE = "korvel: cannot write the standard output: "


def test_a_transcript_that_cannot_be_written(korvel):
    work = tempfile.mkdtemp(prefix="korvel-full-")
    try:
        data = os.path.join(work, "data")
        os.makedirs(data)
        h.write_pedigree(data)
        # 12 generations: 4,095 entries, far more than 64 KiB of transcript.
        status, _, _ = h.run_plain(korvel, "{}\n\n12\nQ".format(data).encode(), timeout=30)
        h.check(status == 0, "the index build ended with {}".format(status))
        log = os.path.join(work, "log.txt")
        chart = "{}\nEAN".format(data).encode()  # Existing index, Ahnentafel, Neither
        cases = [
            # ulimit -f counts blocks of 1,024 bytes.
            ("past a file-size limit", "ulimit -f 64; {k} > " + log, chart, "File too large")]
        # (Only the real device: a redirection must not make a file of it.)
        if os.path.exists("/dev/full") and stat.S_ISCHR(os.stat("/dev/full").st_mode):
            cases.append(("to /dev/full", "{k} > /dev/full", b"sample\n\n8\nad",
                          "No space left on device"))
        else:
            print("NOTE: no /dev/full device here; that case is left out")
        for what, shell, answers, cause in cases:
            status, messages, seconds = h.run_plain(korvel, answers, timeout=20, shell=shell)
            text = messages.decode("utf-8", "replace")
            h.check(status == 1,
                    "{}: the run should end with status 1, not {}; it said:\n{}".format(
                        what, status, text))
            h.check(text == MESSAGE + cause + "\n",
                    "{}: standard error should hold the one line {!r}; it held:\n{!r}".format(
                        what, MESSAGE + cause, text))
        h.check(os.path.getsize(log) <= 64 * 1024,
                "the log should stop at the limit, it holds {} bytes".format(os.path.getsize(log)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_a_signal_ends_a_run_whose_reader_does_not_read(korvel):
    work = tempfile.mkdtemp(prefix="korvel-stuck-")
    try:
        data = os.path.join(work, "data")
        os.makedirs(data)
        h.write_pedigree(data)
        status, _, _ = h.run_plain(korvel, "{}\n\n12\nQ".format(data).encode(), timeout=30)
        h.check(status == 0, "the index build ended with {}".format(status))
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            # Existing index, Ahnentafel, Neither: far more than a pipe holds.
            program = subprocess.Popen(
                [korvel], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL,
                env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin", "CUPS_SERVER": h.NO_CUPS_SERVER})
            try:
                program.stdin.write("{}\nEAN".format(data).encode())
                program.stdin.close()
                # Nothing reads the transcript: the program fills the pipe and
                # waits in the write (where the kernel says so; elsewhere it
                # has surely filled it after a few seconds).
                deadline = time.monotonic() + 5
                wchan = ""
                while time.monotonic() < deadline and "pipe_write" not in wchan:
                    time.sleep(0.05)
                    with open("/proc/{}/wchan".format(program.pid)) as f:
                        wchan = f.read()
                h.check(program.poll() is None, "the program ended with nothing reading its output")
                program.send_signal(sig)
                try:
                    status = program.wait(timeout=3)
                except subprocess.TimeoutExpired:
                    raise h.Failure("{} did not end the program within 3 s while its reader "
                                    "did not read".format(signal.Signals(sig).name))
                h.check(status == 128 + sig, "{} should end the program with {}, not {}".format(
                    signal.Signals(sig).name, 128 + sig, status))
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
                program.stdout.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    h.main([test_a_transcript_that_cannot_be_written,
            test_a_signal_ends_a_run_whose_reader_does_not_read])
