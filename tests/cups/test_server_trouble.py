"""CUPS servers that misbehave, and the ways out of a print job.

- A server that takes connections and never answers: the start-up look for
  a default destination gives up within a second (the title comes, the
  printer is the build's device); printing to it is the printer report
  with the cause "the CUPS server does not answer" within a few seconds,
  again after Retry; Ctrl-C in that wait ends the program at once, the
  terminal restored.
- A server that stops answering in the middle of a job: the printer report
  with that cause within the same limit, not a chart that crawls; once the
  server answers again and the job is gone, Retry prints the rest in a new
  job that starts with the printer set-up.  One that takes a job and never
  answers for its document: the printer report, not a chart taken for
  printed.  Ctrl-C in that wait ends the
  program at once, and the job is cancelled once the server answers (what
  the server makes of the document cut off meanwhile is its own affair).
- A job cancelled while the program was stopped: continued, the program
  reports the printer, and Retry prints the rest in a new job that starts
  with the printer set-up.
- A server that asks for a password: never a password prompt, the printer
  report with the cause "the CUPS server asks for a password".
- Two SIGHUPs (the window closed) or a double Ctrl-C while a job is open:
  the job is cancelled, nothing printed.
- A Create-Job answered successful-ok-ignored-or-substituted-attributes is
  a job like any other.
- A class whose printers are raw queues gets the device's bytes."""

import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cupsserver as cs  # noqa: E402
from cupsserver import h  # noqa: E402

OFF_LINE = "Device I/O error.  Printer not on line or out of paper."
NO_ANSWER = "the CUPS server does not answer"
PASSWORD = "the CUPS server asks for a password"
GENERAL = "Unknown Error Encountered.  Program Terminating."
PROMPT = "Enter <A>bort, or <R>etry"
SETUP = b"\x1b:\x1bl\x0a\x1bQZ"
RESET = b"\x12\x1bl\x00"
# The longest a CUPS call may wait, and what a loaded machine may add.  The
# tests tell a bounded wait from a hang; bench/cups_waits.py measures them.
LIMIT = 5.0
SLACK = 5.0


def abort(run):
    run.send(b"a")
    status = run.wait_exit(timeout=30)
    h.check(status == 1, "Abort should end the program with 1, not {}".format(status))


def smith(mkdb, parent):
    return cs.make_database(mkdb, "smith_family.txt", os.path.join(parent, "smith"))


def wide(mkdb, parent):
    """A full pedigree (korvel_mkdb --synthetic wide): 12 generations make
    a chart of some 350 kB."""
    into = os.path.join(parent, "wide")
    cs.subprocess.run([mkdb, "--synthetic", "wide", into], check=True, capture_output=True,
                      timeout=120)
    return into


def check_jobs_after_retry(jobs):
    """The jobs at the printer after a job was cut off and Retry printed the
    rest: the job after Retry, whole from the printer set-up to the chart's
    end.  Before it there may be one more: when the server stopped at the
    end of a chunk of the document, cupsd takes the document as ended after
    a second without the next chunk and starts printing what it has, so the
    start of the chart may be at the printer too (then never its end).  The
    cancel may stop that job anywhere, even before its first byte: the
    printer then had a connection with nothing on it."""
    h.check(1 <= len(jobs) <= 2, "one job printed after Retry (and perhaps the start of the "
            "chart before it), not {}".format(len(jobs)))
    for earlier in jobs[:-1]:
        start = earlier[:len(SETUP)]
        h.check(SETUP.startswith(start) and b"THE END" not in earlier,
                "a job before the one after Retry can only be the start of the chart:"
                "\n{!r}".format(earlier[:80]))
    last = jobs[-1]
    h.check(last.startswith(SETUP),
            "the job after Retry starts with the printer set-up:\n{!r}".format(last[:80]))
    h.check(last.endswith(b"\x0c\r\n" + RESET) and b"THE END" in last,
            "the job after Retry holds the rest of the chart")


def test_startup_look_gives_up_within_a_second(korvel, mkdb):
    with cs.SilentServer() as silent:
        started = time.monotonic()
        run = cs.chart_run(korvel, silent)
        try:
            run.wait_for_text("Enter drive:", timeout=LIMIT)
            took = time.monotonic() - started
            # Loose bounds on a loaded machine: what counts is no wait of 30 s.
            h.check(took < 8.0, "the title should come within a second or so, not {:.1f} s"
                    .format(took))
            # The printer is the build's device: printing does not wait for
            # the server.
            data = smith(mkdb, silent.root)
            cs.to_menu(run, data, 3)
            if not os.access("/dev/lp0", os.W_OK):
                begun = time.monotonic()
                cs.ahnentafel_to_printer(run)
                run.wait_for_text(OFF_LINE, timeout=LIMIT)
                h.check(NO_ANSWER not in run.dump(), "the device is not the CUPS server")
                h.check(time.monotonic() - begun < 4, "the device answers at once")
            abort(run)
        finally:
            run.close()


def test_server_that_never_answers_is_off_line_with_its_cause(korvel, mkdb):
    with cs.SilentServer() as silent:
        data = smith(mkdb, silent.root)
        run = cs.chart_run(korvel, silent, printer="cups:laser")
        try:
            cs.to_menu(run, data, 3)
            for attempt in ("first", "after Retry"):
                begun = time.monotonic()
                if attempt == "first":
                    cs.ahnentafel_to_printer(run)
                else:
                    run.send(b"r")
                run.wait_until(lambda: run.dump().count(NO_ANSWER) >= (
                    1 if attempt == "first" else 2), LIMIT + SLACK + 5,
                    "the printer report with its cause ({})".format(attempt))
                took = time.monotonic() - begun
                h.check(took < LIMIT + SLACK, "the report should come within {} s, not {:.1f} s"
                        .format(LIMIT + SLACK, took))
                h.check(OFF_LINE in run.dump(), "the printer report names the printer")
                run.wait_for_text(PROMPT, timeout=5)
            abort(run)
        finally:
            run.close()


def test_ctrl_c_ends_a_wait_for_the_server_at_once(korvel, mkdb):
    for case in ("the connection", "the middle of a job"):
        with cs.CupsServer() as cups:
            printer = cups.add_raw_queue("dotmatrix")
            with cs.Proxy(cups) as proxy:
                if case == "the connection":
                    data = smith(mkdb, cups.root)
                else:
                    data = wide(mkdb, cups.root)
                run = cs.chart_run(korvel, proxy, printer="cups:dotmatrix")
                try:
                    cs.to_menu(run, data, 3 if case == "the connection" else 12)
                    if case == "the connection":
                        proxy.freeze()
                    else:
                        proxy.freeze_after(100000)
                    cs.ahnentafel_to_printer(run)
                    if case == "the middle of a job":
                        cs.wait_for(lambda: proxy.frozen_at is not None, 30, "the server stopped")
                    time.sleep(1.5)
                    run.send(b"\x03")
                    begun = time.monotonic()
                    status = run.wait_exit(timeout=LIMIT)
                    took = time.monotonic() - begun
                    h.check(status == 130, "{}: Ctrl-C should end with 130, not {}".format(
                        case, status))
                    h.check(took < 4.0, "{}: Ctrl-C should end the program at once, not in "
                            "{:.1f} s".format(case, took))
                    run.check_terminal_restored()
                finally:
                    run.close()
                # The server answers again: the job left behind is cancelled.
                proxy.thaw()
                cs.wait_for(lambda: cups.jobs_not_completed("dotmatrix") == [], 20,
                            "{}: no job left queued".format(case))
            if case == "the connection":
                h.check(printer.jobs() == [], "{}: nothing may be printed".format(case))


def test_server_that_stops_in_the_middle_of_a_job(korvel, mkdb):
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        data = wide(mkdb, cups.root)
        with cs.Proxy(cups) as proxy:
            run = cs.chart_run(korvel, proxy, printer="cups:dotmatrix")
            try:
                cs.to_menu(run, data, 12)
                proxy.freeze_after(100000)
                cs.ahnentafel_to_printer(run)
                run.wait_for_text(NO_ANSWER, timeout=60)
                took = time.monotonic() - proxy.frozen_at
                h.check(took < LIMIT + SLACK, "the report should come within {} s of the "
                        "server's stop, not {:.1f} s".format(LIMIT + SLACK, took))
                run.wait_for_text(PROMPT, timeout=5)
                h.check("THE END" not in run.dump(), "the chart waits at the report")
                # The server comes back without the job (its owner cancels it).
                cups.tool(["cancel", "-a", "dotmatrix"])
                proxy.thaw()
                run.send(b"r")
                cs.quit_and_keep(run)
            finally:
                run.close()
        cs.wait_for(lambda: any(b"THE END" in job for job in printer.jobs()), 30,
                    "the job after Retry at the printer")
        check_jobs_after_retry(printer.jobs())


def test_job_cancelled_while_the_program_was_stopped(korvel, mkdb):
    # The program is stopped (SIGSTOP) in the middle of a job, in a wait
    # for the server; the job is cancelled meanwhile.  Continued, it reports
    # the printer, and Retry prints the rest in a new job with the set-up.
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        data = wide(mkdb, cups.root)
        with cs.Proxy(cups) as proxy:
            run = cs.chart_run(korvel, proxy, printer="cups:dotmatrix")
            try:
                cs.to_menu(run, data, 12)
                proxy.freeze_after(100000)
                cs.ahnentafel_to_printer(run)
                cs.wait_for(lambda: proxy.frozen_at is not None, 30, "the server stopped")
                pid = run.program_pid()
                os.kill(pid, signal.SIGSTOP)
                cups.tool(["cancel", "-a", "dotmatrix"])
                proxy.thaw()
                time.sleep(1.5)
                os.kill(pid, signal.SIGCONT)
                run.wait_for_text(OFF_LINE, timeout=LIMIT + SLACK)
                run.wait_for_text(PROMPT, timeout=5)
                run.send(b"r")
                cs.quit_and_keep(run)
            finally:
                run.close()
        cs.wait_for(lambda: any(b"THE END" in job for job in printer.jobs()), 30,
                    "the job after Retry at the printer")
        check_jobs_after_retry(printer.jobs())


def test_server_that_never_answers_for_the_document(korvel, mkdb):
    # A small chart goes to the server in one piece at its end; the server
    # never answers for it: the printer report, not a chart taken for
    # printed.
    with cs.CupsServer() as cups:
        cups.add_raw_queue("dotmatrix")
        data = smith(mkdb, cups.root)
        with cs.Proxy(cups) as proxy:
            proxy.swallow_documents = True
            run = cs.chart_run(korvel, proxy, printer="cups:dotmatrix")
            try:
                cs.to_menu(run, data, 3)
                cs.ahnentafel_to_printer(run)
                run.wait_for_text(NO_ANSWER, timeout=LIMIT + SLACK)
                run.wait_for_text(PROMPT, timeout=5)
                h.check("<N>ew Data Base" not in run.dump(), "the chart waits at the report")
                abort(run)
            finally:
                run.close()
            cs.wait_for(lambda: cups.jobs_not_completed("dotmatrix") == [], 20,
                        "the job cancelled")


def test_server_that_asks_for_a_password(korvel, mkdb):
    with cs.PasswordServer() as server:
        data = smith(mkdb, server.root)
        run = cs.chart_run(korvel, server, printer="cups:laser")
        try:
            cs.to_menu(run, data, 3)
            cs.ahnentafel_to_printer(run)
            run.wait_for_text(PASSWORD, timeout=LIMIT + SLACK)
            run.wait_for_text(PROMPT, timeout=5)
            screen = run.dump()
            h.check(OFF_LINE in screen, "the printer report names the printer")
            h.check(b"Password for" not in bytes(run.received),
                    "no password may be asked for:\n" + screen)
            h.check(server.requests >= 1, "the server was asked")
            abort(run)
        finally:
            run.close()


def test_window_closed_or_double_ctrl_c_cancels_the_open_job(korvel, mkdb):
    # The job's document never reaches the server: the job waits there for
    # it, and the program waits for the server, when the signals come.
    for case in ("two SIGHUPs", "a double Ctrl-C"):
        with cs.CupsServer() as cups:
            printer = cups.add_raw_queue("dotmatrix")
            data = smith(mkdb, cups.root)
            with cs.Proxy(cups) as proxy:
                proxy.swallow_documents = True
                run = cs.chart_run(korvel, proxy, printer="cups:dotmatrix")
                try:
                    cs.to_menu(run, data, 3)
                    cs.ahnentafel_to_printer(run)
                    cs.wait_for(lambda: cups.jobs_not_completed("dotmatrix") != [], 10,
                                "{}: the chart's job on the server".format(case))
                    time.sleep(1)
                    if case == "two SIGHUPs":
                        pid = run.program_pid()
                        os.kill(pid, signal.SIGHUP)
                        try:
                            os.kill(pid, signal.SIGHUP)
                        except ProcessLookupError:
                            # The first one has ended the program already.
                            pass
                    else:
                        run.send(b"\x03\x03")
                    run.wait_exit(timeout=5)
                    run.check_terminal_restored()
                finally:
                    run.close()
                cs.wait_for(lambda: cups.jobs_not_completed("dotmatrix") == [], 20,
                            "{}: the open job cancelled".format(case))
            time.sleep(0.5)
            h.check(printer.jobs() == [], "{}: nothing may be printed, but the printer got {!r}"
                    .format(case, printer.jobs()))


def test_create_job_with_ignored_attributes_is_a_job(korvel, mkdb):
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        data = smith(mkdb, cups.root)
        with cs.Proxy(cups) as proxy:
            proxy.ignored_attributes = True
            run = cs.chart_run(korvel, proxy, printer="cups:dotmatrix")
            try:
                cs.to_menu(run, data, 3)
                cs.ahnentafel_to_printer(run)
                cs.quit_and_keep(run)
                h.check(OFF_LINE not in run.dump(), "the job is no printer fault")
            finally:
                run.close()
        cs.wait_for(lambda: printer.jobs(), 30, "the job at the printer")
        want = cs.expected("ahnentafel_family.prn")
        h.check(printer.jobs() == [want], "the printer gets the chart:\n{!r}".format(
            printer.jobs()))


def test_class_of_raw_queues_gets_device_bytes(korvel, mkdb):
    with cs.CupsServer() as cups:
        first = cups.add_raw_queue("dots1")
        second = cups.add_raw_queue("dots2")
        for member in ("dots1", "dots2"):
            cups.tool(["lpadmin", "-p", member, "-c", "dots"])
        cups.tool(["cupsenable", "dots"])
        cups.tool(["cupsaccept", "dots"])
        data = smith(mkdb, cups.root)
        run = cs.chart_run(korvel, cups, printer="cups:dots")
        try:
            cs.to_menu(run, data, 3)
            cs.ahnentafel_to_printer(run)
            cs.quit_and_keep(run)
        finally:
            run.close()
        cs.wait_for(lambda: first.jobs() + second.jobs(), 30, "the job at a printer")
        want = cs.expected("ahnentafel_family.prn")
        got = first.jobs() + second.jobs()
        h.check(got == [want], "a class of raw queues gets the device's bytes:\n{!r}\nnot:\n{!r}"
                .format(want, got))


if __name__ == "__main__":
    cs.run_tests([test_startup_look_gives_up_within_a_second,
                  test_server_that_never_answers_is_off_line_with_its_cause,
                  test_ctrl_c_ends_a_wait_for_the_server_at_once,
                  test_server_that_stops_in_the_middle_of_a_job,
                  test_server_that_never_answers_for_the_document,
                  test_job_cancelled_while_the_program_was_stopped,
                  test_server_that_asks_for_a_password,
                  test_window_closed_or_double_ctrl_c_cancels_the_open_job,
                  test_create_job_with_ignored_attributes_is_a_job,
                  test_class_of_raw_queues_gets_device_bytes])
