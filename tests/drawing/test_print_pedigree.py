"""`korvel pedigree --print` through a real CUPS server of the test's own
(tests/cups/cupsserver.py): a queue with a driver (Generic PostScript, to a
file) gets the chart's PDF exactly as --output writes it and prints it;
CUPS's default destination is used for "cups:" and when KORVEL_PRINTER is
unset; a raw queue, a queue that does not exist and a printer device are
refused with a message and exit status 1, and no job is left.

Servers that misbehave (the fake servers of tests/cups/cupsserver.py): one
that never answers, and one that asks for a password, give one line on
standard error naming the cause, and exit status 1, within a few seconds;
without KORVEL_PRINTER the look for a default destination on a server that
never answers gives up within a second.  A Create-Job answered
successful-ok-ignored-or-substituted-attributes is a job like any other.
Ctrl-C (SIGINT to the command's process group) while the command waits for
the server ends it at once with status 130, and a job it had opened is
cancelled, as it is after a double Ctrl-C or a SIGKILL.

Run as: python3 test_print_pedigree.py KORVEL KORVEL_MKDB"""

import os
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cups"))
import cupsserver as cs  # noqa: E402
from cupsserver import h  # noqa: E402

SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))


def add_postscript_queue(cups, name):
    path = os.path.join(cups.root, "out", name + ".ps")
    cups.tool(["lpadmin", "-p", name, "-E", "-v", "file:" + path,
               "-m", "drv:///sample.drv/generic.ppd"])
    return path


NO_ANSWER = "the CUPS server does not answer"
PASSWORD = "the CUPS server asks for a password"
# The most a CUPS call may wait (5 s), with room for the connection's and a
# busy machine's own.
LIMIT = 15


def environment(server, printer):
    """The command's environment: libcups pointed at `server` (a CUPS
    server of the test's own or a fake one), KORVEL_PRINTER = `printer`
    (None: not set)."""
    env = {"CUPS_SERVER": server.socket, "HOME": server.root, "PATH": "/usr/sbin:/usr/bin:/bin",
           "LANG": "C.UTF-8"}
    # The sanitizer build's settings (its leak check's suppressions) go on.
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    if printer is not None:
        env["KORVEL_PRINTER"] = printer
    return env


def pedigree(korvel, cups, printer, *arguments):
    env = environment(cups, printer)
    done = subprocess.run([korvel, "pedigree", SAMPLE, "1"] + list(arguments), env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def test_pdf_to_a_driver_queue(korvel, mkdb):
    with cs.CupsServer() as cups:
        printed = add_postscript_queue(cups, "office")
        kept = os.path.join(cups.root, "chart.pdf")
        status, err = pedigree(korvel, cups, "cups:office", "--print", "--output", kept)
        h.check(status == 0, "printing failed: {} {}".format(status, err))
        h.check("office" in err and "job" in err, "no word of the job: " + err)
        cups.wait_jobs_done("office")
        with open(kept, "rb") as f:
            pdf = f.read()
        h.check(cups.documents() == [pdf], "the queue should get the PDF that --output writes")
        h.check(cups.job_titles() == ["Pedigree chart of HARROW, Thomas Edward"],
                "job title: {}".format(cups.job_titles()))
        with open(printed, "rb") as f:
            postscript = f.read()
        h.check(postscript.startswith(b"%!PS"), "the printer got no PostScript")

        # "cups:" and no setting at all: CUPS's default destination.
        cups.set_default("office")
        for printer in ("cups:", None):
            status, err = pedigree(korvel, cups, printer, "--fan", "--print")
            h.check(status == 0, "{}: {} {}".format(printer, status, err))
        cups.wait_jobs_done("office")
        h.check(len(cups.documents()) == 3, "three jobs in all")
        h.check(all(d.startswith(b"%PDF-") for d in cups.documents()), "every job a PDF")


def test_refused_printers(korvel, mkdb):
    with cs.CupsServer() as cups:
        listener = cups.add_raw_queue("dotmatrix")
        cases = [("cups:dotmatrix", "raw queue"),
                 ("cups:nosuch", "no queue nosuch"),
                 (os.path.join(cups.root, "lp0"), "cannot print a picture")]
        for printer, words in cases:
            status, err = pedigree(korvel, cups, printer, "--print")
            h.check(status == 1 and words in err and err.startswith("korvel: "),
                    "{}: status {}, message {!r}".format(printer, status, err))
        h.check(cups.documents() == [] and listener.jobs() == [], "a refused chart left a job")


def timed_pedigree(korvel, server, printer):
    started = time.monotonic()
    try:
        status, err = pedigree(korvel, server, printer, "--print")
    except subprocess.TimeoutExpired:
        status, err = None, "(still waiting after 120 s)"
    return status, err, time.monotonic() - started


def test_servers_that_do_not_answer_or_ask_for_a_password(korvel, mkdb):
    cases = [(cs.SilentServer, "cups:office", LIMIT, "korvel: cannot print: " + NO_ANSWER),
             # The look for a default destination gives up: the build's
             # device, which cannot print a picture.
             (cs.SilentServer, None, 5, "cannot print a picture"),
             (cs.PasswordServer, "cups:office", LIMIT, "korvel: cannot print: " + PASSWORD)]
    for server_type, printer, limit, words in cases:
        what = "{} with KORVEL_PRINTER={}".format(server_type.__name__, printer)
        with server_type() as server:
            status, err, took = timed_pedigree(korvel, server, printer)
        h.check(status == 1 and words in err,
                "{}: status {}, message {!r}".format(what, status, err))
        h.check(err.count("\n") == 1 and err.startswith("korvel: "),
                "{}: one line on standard error, not {!r}".format(what, err))
        h.check("Password for" not in err, "{}: a password was asked for".format(what))
        h.check(took <= limit, "{}: {:.1f} s, more than {} s".format(what, took, limit))


def test_create_job_with_ignored_attributes_is_a_job(korvel, mkdb):
    with cs.CupsServer() as cups:
        add_postscript_queue(cups, "office")
        with cs.Proxy(cups) as proxy:
            proxy.ignored_attributes = True
            status, err = pedigree(korvel, proxy, "cups:office", "--print")
        h.check(status == 0 and "as job" in err, "status {}, message {!r}".format(status, err))
        cups.wait_jobs_done("office")
        h.check(len(cups.documents()) == 1 and cups.documents()[0].startswith(b"%PDF-"),
                "the queue should have the chart's PDF")


def interrupt_in_the_wait(korvel, server, printer, ready, signals=(signal.SIGINT,)):
    """Starts the command, waits until `ready()`, sends it `signals` (to its
    process group, as the terminal sends Ctrl-C); returns its status and
    how long it took to end after the signal."""
    process = subprocess.Popen([korvel, "pedigree", SAMPLE, "1", "--print"],
                               env=environment(server, printer), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        cs.wait_for(lambda: process.poll() is not None or ready(), 20, "the command's wait")
        if process.poll() is not None:
            h.check(False, "the command ended before the wait: {}".format(
                process.stderr.read()))
        sent = time.monotonic()
        for number in signals:
            os.killpg(process.pid, number)
        status = process.wait(timeout=LIMIT)
        return status, time.monotonic() - sent, process.stderr.read().decode("utf-8", "replace")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stderr.close()


def test_ctrl_c_ends_the_wait_at_once_and_cancels_the_job(korvel, mkdb):
    # A server that never answers: nothing is queued anywhere.
    with cs.SilentServer() as silent:
        began = time.monotonic()
        status, took, err = interrupt_in_the_wait(korvel, silent, "cups:office",
                                                  lambda: time.monotonic() - began > 1)
    h.check(status == 130 and took < 1, "a server that never answers: status {} after {:.2f} s "
            "{!r}".format(status, took, err))
    # The job is made on a real server, whose document never arrives: the
    # command waits for the server to take it.  However the command ends
    # (a Ctrl-C, two of them, a kill), the job is cancelled.
    cases = [("Ctrl-C", (signal.SIGINT,), 130),
             ("a double Ctrl-C", (signal.SIGINT, signal.SIGINT), 130),
             ("SIGKILL", (signal.SIGKILL,), -signal.SIGKILL)]
    with cs.CupsServer() as cups:
        add_postscript_queue(cups, "office")
        with cs.Proxy(cups) as proxy:
            proxy.swallow_documents = True
            for case, signals, want in cases:
                status, took, err = interrupt_in_the_wait(
                    korvel, proxy, "cups:office",
                    lambda: cups.jobs_not_completed("office") != [], signals)
                h.check(status == want and took < 1, "{}, an open job: status {} after {:.2f} s "
                        "{!r}".format(case, status, took, err))
                # Its watcher cancels it (through the proxy, which must stay).
                cs.wait_for(lambda: cups.jobs_not_completed("office") == [], 20,
                            "{}: the open job cancelled".format(case))
        h.check(cups.documents() == [], "nothing may be printed")

if __name__ == "__main__":
    cs.run_tests([test_pdf_to_a_driver_queue, test_refused_printers,
                  test_servers_that_do_not_answer_or_ask_for_a_password,
                  test_create_job_with_ignored_attributes_is_a_job,
                  test_ctrl_c_ends_the_wait_at_once_and_cancels_the_job])
