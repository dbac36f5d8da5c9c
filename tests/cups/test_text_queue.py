"""Charts printed through a real CUPS server to a queue with a driver (the
Generic Text-Only printer of cups-filters, to a file): the queue gets the
chart as plain UTF-8 text, without the printer's set-up and reset commands
and with the form feeds kept, and what it prints holds the chart's lines
with the accented names right."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cupsserver as cs  # noqa: E402
from cupsserver import h  # noqa: E402

SAMPLE = os.path.join(cs.HERE, "..", "..", "sample")
SETUP = b"\x1b:\x1bl\x0a\x1bQZ"
RESET = b"\x12\x1bl\x00"


def copy_sample(into):
    os.mkdir(into)
    for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
        shutil.copy(os.path.join(SAMPLE, name), into)
    return into


def printed_lines(path):
    """The lines of the text printer's output, blanks at their ends and
    the page breaks taken away."""
    with open(path, "rb") as f:
        output = f.read().decode("utf-8")
    return [line.strip() for line in output.replace("\r", "").replace("\f", "\n").split("\n")]


def check_lines(lines, wanted, what):
    for line in wanted:
        h.check(line in lines, "the printed {} should hold the line {!r}:\n{}".format(
            what, line, "\n".join(lines)))


def test_sample_charts_as_text(korvel, mkdb):
    with cs.CupsServer() as cups:
        printed = cups.add_text_queue("laser")
        data = copy_sample(os.path.join(cups.root, "data"))
        device = os.path.join(cups.root, "lp0")
        open(device, "wb").close()

        # The same two charts to a device and to the text queue; the text
        # printer's file holds the last job only, so it is read after each.
        outputs = []
        for printer in (device, "cups:laser"):
            for name in os.listdir(data):
                if name.lower() == "korvel.idx":
                    os.remove(os.path.join(data, name))
            run = cs.chart_run(korvel, cups, printer=printer)
            try:
                cs.to_menu(run, data, 8)
                cs.ahnentafel_to_printer(run)
                run.wait_for_text("<N>ew Data Base", timeout=30)
                if printer != device:
                    cups.wait_jobs_done("laser")
                    outputs.append(printed_lines(printed))
                run.send(b"s")
                run.wait_for_text("<E>xisting", timeout=10)
                run.send(b"e")
                run.wait_for_text("<D>escendant chart", timeout=10)
                cs.descent_to_printer(run, 22, 1, "Hélène Müller's line")
                run.wait_for_text("ggrandfather of", timeout=30)
                cs.quit_and_keep(run)
            finally:
                run.close()
        cups.wait_jobs_done("laser")
        outputs.append(printed_lines(printed))

        with open(device, "rb") as f:
            device_bytes = f.read()
        ahnentafel, descent = device_bytes.split(RESET)[:2]
        # What each job should be: the device's bytes without the commands,
        # in UTF-8.
        wanted = [ahnentafel.replace(SETUP, b"").decode("cp437").encode("utf-8"),
                  descent.decode("cp437").encode("utf-8")]
        documents = cups.documents()
        h.check(len(documents) == 2, "one job per chart, not {}".format(len(documents)))
        for got, want in zip(documents, wanted):
            h.check(got == want, "the text queue should get the chart as UTF-8 text:\n{!r}\n"
                    "not:\n{!r}".format(want, got))
            h.check(b"\x1b" not in got and b"\x12" not in got,
                    "no printer command may reach a text queue")
        h.check(documents[0].count(b"\x0c") >= 2,
                "the form feeds stay in the text as page breaks:\n{!r}".format(documents[0]))

        # What the text printer made of it: the chart's lines, the accents
        # right.
        check_lines(outputs[0], [
            "AHNENTAFEL CHART",
            "Spouse: DUBOIS, Hélène (2)  b: 2 Feb 1924 Lyon, Rhône, France",
            "7  LEFEBVRE, Désirée (10) b: Abt  May 1866 Rouen, Normandie, France",
            "13  LIND, Anna Märta (16) b: 21 Aug 1838 Göteborg, Sweden",
        ], "Ahnentafel chart")
        check_lines(outputs[1], [
            "Hélène Müller's line",
            "Born: 1835               Lübeck, Germany",
            "Spouse:  Désirée  LEFEBVRE  (10)",
            "Spouse:  Hélène Marguerite DUBOIS  (2)",
        ], "descent-line chart")


if __name__ == "__main__":
    cs.run_tests([test_sample_charts_as_text])
