"""Printer faults through a real CUPS server, and the printer chosen once
at start-up.

- A stopped queue is off line: the printer report and Abort/Retry; the
  queue started again (cupsenable) and Retry finish the chart in a job that
  starts with the printer set-up.
- Abort in the middle of a chart leaves no job queued and nothing printed:
  after a document the server refuses, and after a failure of the chart
  itself (a damaged index) while its job is open.
- A destination that does not exist, one that refuses jobs, or a server
  that does not answer is off line too.
- Without KORVEL_PRINTER and without a CUPS default destination the printer
  is the build's device, for the whole run: a default named later is not
  used."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cupsserver as cs  # noqa: E402
from cupsserver import h  # noqa: E402

SAMPLE = os.path.join(cs.HERE, "..", "..", "sample")
OFF_LINE = "Device I/O error.  Printer not on line or out of paper."
GENERAL = "Unknown Error Encountered.  Program Terminating."
PROMPT = "Enter <A>bort, or <R>etry"


def no_job_queued(cups, queue):
    queued = cups.jobs_not_completed(queue)
    h.check(queued == [], "no job may stay queued, but lpstat -o shows:\n{}".format(queued))


def abort(run):
    run.send(b"a")
    status = run.wait_exit(timeout=30)
    h.check(status == 1, "Abort should end the program with 1, not {}".format(status))


def test_stopped_queue_then_retry_after_cupsenable(korvel, mkdb):
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        cups.tool(["cupsdisable", "dotmatrix"])
        data = cs.make_database(mkdb, "smith_family.txt", os.path.join(cups.root, "smith"))
        run = cs.chart_run(korvel, cups, printer="cups:dotmatrix")
        try:
            cs.to_menu(run, data, 3)
            cs.ahnentafel_to_printer(run)
            run.wait_for_text(OFF_LINE, timeout=30)
            run.wait_for_text(PROMPT, timeout=5)
            h.check(cups.documents() == [], "a stopped queue must not be given the job")
            cups.tool(["cupsenable", "dotmatrix"])
            run.send(b"r")
            cs.quit_and_keep(run)
        finally:
            run.close()
        cs.wait_for(lambda: printer.jobs(), 30, "the job at the printer")
        # The failed write was the first set-up command (ESC ":"); the job
        # that Retry opens starts with the whole set-up, as every job does.
        want = cs.expected("ahnentafel_family.prn")
        got = printer.jobs()
        h.check(got == [want], "after Retry the chart goes on in a job with the set-up:\n"
                "{!r}\nnot:\n{!r}".format(want, got))


def test_abort_leaves_no_job_queued(korvel, mkdb):
    cases = [
        # The sample's chart is larger than this server takes in a request:
        # the document is refused when it is finished.
        ("a refused document", "MaxRequestSize 2k\n", "sample", None, OFF_LINE),
        # The third entry's RIN is negative: the chart fails after printing
        # its heading and two entries.
        ("a failure of the chart", "", "smith_family.txt",
         [(1.0, 1.0), (2.0, 3.0), (3.0, -5.0)], GENERAL),
    ]
    for what, conf, family, index, message in cases:
        with cs.CupsServer(extra_conf=conf) as cups:
            printer = cups.add_raw_queue("dotmatrix")
            data = os.path.join(cups.root, "data")
            if family == "sample":
                os.mkdir(data)
                for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
                    shutil.copy(os.path.join(SAMPLE, name), data)
            else:
                cs.make_database(mkdb, family, data)
            run = cs.chart_run(korvel, cups, printer="cups:dotmatrix")
            try:
                if index is None:
                    cs.to_menu(run, data, 8)
                else:
                    cs.to_menu_with_index(run, data, index)
                cs.ahnentafel_to_printer(run)
                try:
                    run.wait_for_text(message, timeout=30)
                    run.wait_for_text(PROMPT, timeout=5)
                    if message == GENERAL:
                        h.check(cups.jobs_not_completed("dotmatrix") != [],
                                "the chart's job should be open when the chart fails")
                    abort(run)
                except h.Failure as e:
                    raise h.Failure(what + ": " + str(e))
            finally:
                run.close()
            try:
                no_job_queued(cups, "dotmatrix")
                h.check(printer.jobs() == [], "nothing may be printed, but the printer got {!r}"
                        .format(printer.jobs()))
            except h.Failure as e:
                raise h.Failure(what + ": " + str(e))


def test_missing_destination_or_no_server_is_off_line(korvel, mkdb):
    with cs.CupsServer() as cups:
        cups.add_raw_queue("dotmatrix")
        cups.add_raw_queue("closed")
        cups.tool(["cupsreject", "closed"])
        data = cs.make_database(mkdb, "smith_family.txt", os.path.join(cups.root, "smith"))
        for what, server, setting in (("a queue that does not exist", cups, "cups:nosuch"),
                                      ("a queue that refuses jobs", cups, "cups:closed"),
                                      ("no CUPS server", None, "cups:dotmatrix")):
            for name in os.listdir(data):
                if name.lower() == "korvel.idx":
                    os.remove(os.path.join(data, name))
            run = cs.chart_run(korvel, server, printer=setting)
            try:
                cs.to_menu(run, data, 3)
                cs.ahnentafel_to_printer(run)
                run.wait_for_text(OFF_LINE, timeout=30)
                run.wait_for_text(PROMPT, timeout=5)
                abort(run)
            except h.Failure as e:
                raise h.Failure(what + ": " + str(e))
            finally:
                run.close()
        no_job_queued(cups, "dotmatrix")
        no_job_queued(cups, "closed")


def test_without_a_cups_default_the_build_device_serves_the_run(korvel, mkdb):
    if os.access("/dev/lp0", os.W_OK):
        print("SKIP: this machine has a writable /dev/lp0, the build's device")
        return
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        data = cs.make_database(mkdb, "smith_family.txt", os.path.join(cups.root, "smith"))
        run = cs.chart_run(korvel, cups)
        try:
            cs.to_menu(run, data, 3)
            # A default named once the program runs does not change its
            # printer: it stays the device, which is off line here.
            cups.set_default("dotmatrix")
            cs.ahnentafel_to_printer(run)
            run.wait_for_text(OFF_LINE, timeout=30)
            abort(run)
        finally:
            run.close()
        h.check(cups.documents() == [] and printer.jobs() == [],
                "the device run must not print through CUPS")


if __name__ == "__main__":
    cs.run_tests([test_stopped_queue_then_retry_after_cupsenable,
                  test_abort_leaves_no_job_queued,
                  test_missing_destination_or_no_server_is_off_line,
                  test_without_a_cups_default_the_build_device_serves_the_run])
