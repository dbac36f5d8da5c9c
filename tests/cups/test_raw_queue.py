"""Charts printed through a real CUPS server to a raw queue (a dot-matrix
printer as CUPS passes it the bytes unchanged): what reaches the printer is
exactly what the printer device gets, one print job per chart with the
chart's title.

- The two families of the hand-written expected printer files, an
  Ahnentafel chart and a descent-line chart in one run (New Data Base in
  between): the printer gets two jobs whose bytes are those files.
- A descent-line chart cut short (its walk runs out) is printed too, as far
  as it went.
- The sample database, both charts: through CUPS (KORVEL_PRINTER not set,
  the raw queue being the server's default destination; then "cups:") the
  same bytes as written to a device (KORVEL_PRINTER a path)."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cupsserver as cs  # noqa: E402
from cupsserver import h  # noqa: E402

SAMPLE = os.path.join(cs.HERE, "..", "..", "sample")


def wait_for_jobs(listener, count):
    cs.wait_for(lambda: len(listener.jobs()) >= count, 30,
                "{} job(s) at the printer".format(count))
    return listener.jobs()


def test_expected_printer_files_through_a_raw_queue(korvel, mkdb):
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        smith = cs.make_database(mkdb, "smith_family.txt", os.path.join(cups.root, "smith"))
        hall = cs.make_database(mkdb, "hall_line.txt", os.path.join(cups.root, "hall"))
        run = cs.chart_run(korvel, cups, printer="cups:dotmatrix")
        try:
            cs.to_menu(run, smith, 3)
            cs.ahnentafel_to_printer(run)
            run.wait_for_text("<N>ew Data Base", timeout=30)
            run.send(b"n")
            cs.to_menu(run, hall, 12)
            cs.descent_to_printer(run, 21, 1, "The Hall Line")
            run.wait_for_text("Adam  HALL", timeout=30)
            cs.quit_and_keep(run)
        finally:
            run.close()
        jobs = wait_for_jobs(printer, 2)
        for got, name in zip(jobs, ("ahnentafel_family.prn", "descent_eleven_generations.prn")):
            want = cs.expected(name)
            h.check(got == want, "the printer should get exactly {}:\n{!r}\nnot:\n{!r}".format(
                name, want, got))
        h.check(len(jobs) == 2, "one job per chart, not {}".format(len(jobs)))
        titles = cups.job_titles()
        h.check(titles == ["KORVEL Ahnentafel chart", "KORVEL descent-line chart"],
                "the jobs should be titled after their charts, not {}".format(titles))
        h.check(cups.jobs_not_completed("dotmatrix") == [], "no job may stay queued")


def test_descent_chart_cut_short_is_printed(korvel, mkdb):
    # Robert Smith's child on the line (number 2) has no index entry: after
    # his entry the walk runs out and the chart ends with Re-enter/Quit,
    # without the closing.
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        data = cs.make_database(mkdb, "smith_family.txt", os.path.join(cups.root, "smith"))
        run = cs.chart_run(korvel, cups, printer="cups:dotmatrix")
        try:
            cs.to_menu_with_index(run, data, [(1.0, 1.0), (4.0, 3.0)])
            cs.descent_to_printer(run, 3, 1, "Robert")
            run.wait_for_text("<R>e-enter or <Q>uit ?", timeout=30)
            run.send(b"q")
            cs.quit_and_keep(run)
        finally:
            run.close()
        jobs = wait_for_jobs(printer, 1)
        want = (b"\r\n\r\n\r\n" + b" " * 35 + b"Robert\r\n\r\n"
                b"     1> Robert  SMITH  (3)\r\n"
                b"             Born: 3 May 1860         K\x94ln\r\n"
                b"             Died: 1920               \r\n"
                b"\r\n")
        h.check(jobs == [want], "the chart cut short should be printed as it stands:\n{!r}\n"
                "not:\n{!r}".format(want, jobs))
        h.check(cups.job_titles() == ["KORVEL descent-line chart"],
                "one job titled after the chart, not {}".format(cups.job_titles()))


def sample_charts(korvel, cups, data, printer):
    """Prints the sample's Ahnentafel chart (8 generations) and its
    descent-line chart from Karl Müller (RIN 22) to Thomas Harrow (RIN 1)
    in one run."""
    for name in os.listdir(data):
        if name.lower() == "korvel.idx":
            os.remove(os.path.join(data, name))
    run = cs.chart_run(korvel, cups, printer=printer)
    try:
        cs.to_menu(run, data, 8)
        cs.ahnentafel_to_printer(run)
        run.wait_for_text("<N>ew Data Base", timeout=30)
        run.send(b"s")
        run.wait_for_text("<E>xisting", timeout=10)
        run.send(b"e")
        run.wait_for_text("<D>escendant chart", timeout=10)
        cs.descent_to_printer(run, 22, 1, "Müller to Harrow")
        run.wait_for_text("is the", timeout=30)
        cs.quit_and_keep(run)
    finally:
        run.close()


def test_sample_through_cups_is_what_the_device_gets(korvel, mkdb):
    with cs.CupsServer() as cups:
        printer = cups.add_raw_queue("dotmatrix")
        cups.add_text_queue("other")
        data = os.path.join(cups.root, "data")
        os.mkdir(data)
        for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
            shutil.copy(os.path.join(SAMPLE, name), data)

        # The device: a file standing for /dev/lp0.
        device = os.path.join(cups.root, "lp0")
        open(device, "wb").close()
        sample_charts(korvel, cups, data, device)
        with open(device, "rb") as f:
            device_bytes = f.read()
        h.check(b"M\x81ller" in device_bytes and b"\x1b:" in device_bytes,
                "the device should get the charts in code page 437 with the set-up:\n{!r}".format(
                    device_bytes[:400]))
        h.check(cups.documents() == [], "the device run must not print through CUPS")

        # The server's default destination, with KORVEL_PRINTER not set and
        # set to "cups:".
        cups.set_default("dotmatrix")
        for setting in (None, "cups:"):
            before = len(printer.jobs())
            sample_charts(korvel, cups, data, setting)
            jobs = wait_for_jobs(printer, before + 2)
            got = b"".join(jobs[before:])
            h.check(got == device_bytes,
                    "KORVEL_PRINTER={}: the raw queue should get the device's bytes:\n{!r}\n"
                    "not:\n{!r}".format(setting, device_bytes, got))


if __name__ == "__main__":
    cs.run_tests([test_expected_printer_files_through_a_raw_queue,
                  test_descent_chart_cut_short_is_printed,
                  test_sample_through_cups_is_what_the_device_gets])
