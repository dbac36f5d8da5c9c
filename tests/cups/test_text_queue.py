"""Charts printed through a real CUPS server to a queue with a driver (the
Generic Text-Only printer of cups-filters, to a file): the queue gets the
chart as plain UTF-8 text, without the printer's set-up and reset commands
and with the form feeds kept, and what it prints holds the chart's lines
with the accented names right."""

import os
import re
import shutil
import subprocess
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


def text_job(device_bytes):
    """What a text queue gets of a chart that a device gets as
    `device_bytes` (without its printer commands)."""
    assert device_bytes.endswith(b"\x0c\r\n")
    return device_bytes[:-2].decode("cp437").encode("utf-8")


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
        # in UTF-8, and no line end after the last form feed, which would
        # feed a blank sheet.
        wanted = [text_job(ahnentafel.replace(SETUP, b"")), text_job(descent)]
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


def pdf_sheets(path):
    """The sheet count and size of a PDF (pdfinfo), and the printed lines
    of each sheet (pdftotext's boxes, a line being the words at one height):
    for each line its left and right end in points."""
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=30,
                          check=True).stdout
    fields = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
    count = int(fields["Pages"])
    boxes = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True,
                           timeout=30, check=True).stdout
    sheets = []
    for page in boxes.split("<page ")[1:]:
        lines = {}
        for word in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)"', page):
            left, top, right = (float(v) for v in word.groups())
            at = round(top)
            old = lines.get(at, (left, right))
            lines[at] = (min(old[0], left), max(old[1], right))
        sheets.append([lines[at] for at in sorted(lines)])
    return count, fields["Page size"].strip(), sheets


def test_each_chart_page_is_one_sheet_of_a4_or_letter(korvel, mkdb):
    # The text filter embeds its Unicode font by glyph numbers, without a
    # map back to characters, so pdftotext cannot give the words; their
    # places on the sheet show the lines.
    with cs.CupsServer() as cups:
        data = copy_sample(os.path.join(cups.root, "data"))
        device = os.path.join(cups.root, "lp0")
        open(device, "wb").close()
        run = cs.chart_run(korvel, cups, printer=device)
        try:
            cs.to_menu(run, data, 8)
            cs.ahnentafel_to_printer(run)
            cs.quit_and_keep(run)
        finally:
            run.close()
        with open(device, "rb") as f:
            chart = f.read().replace(SETUP, b"").replace(RESET, b"").decode("cp437")
        # The sample's chart: two pages, the first one of 61 lines (more
        # than Letter holds at 6 lines per inch), with 79-column lines.
        device_pages = [[line for line in page.split("\r\n") if line.strip()]
                        for page in chart.split("\f")[:-1]]
        h.check(len(device_pages) == 2, "the sample's chart has two pages")
        widest = max(len(line.rstrip()) for page in device_pages for line in page)
        h.check(widest == 79, "the sample's widest line has 79 columns, not {}".format(widest))
        for paper, size in (("A4", "(A4)"), ("Letter", "(letter)")):
            printed = cups.add_pdf_queue("pdf" + paper, paper)
            run = cs.chart_run(korvel, cups, printer="cups:pdf" + paper)
            try:
                run.wait_for_text("Enter drive:", timeout=10)
                run.send(data.encode() + b"\r")
                run.wait_for_text("<E>xisting", timeout=10)
                run.send(b"e")
                run.wait_for_text("<D>escendant chart", timeout=10)
                cs.ahnentafel_to_printer(run)
                cs.quit_and_keep(run)
            finally:
                run.close()
            cups.wait_jobs_done("pdf" + paper, timeout=60)
            count, page_size, sheets = pdf_sheets(printed)
            h.check(size in page_size, "{}: the sheets should be {}, not {}".format(
                paper, paper, page_size))
            h.check(count == 2, "{}: each chart page on one sheet: 2 sheets, not {}".format(
                paper, count))
            for number, (want, got) in enumerate(zip(device_pages, sheets), 1):
                h.check(len(got) == len(want),
                        "{} sheet {}: the chart page's {} lines, none broken, not {}".format(
                            paper, number, len(want), len(got)))
                # The widest line, at 12 characters (6 points) each.
                width = max(right - left for left, right in got)
                longest = max(len(line.strip()) for line in want)
                h.check(abs(width - longest * 6) < 6,
                        "{} sheet {}: the widest line should be {} characters of 6 points, "
                        "not {:.0f} points".format(paper, number, longest, width))


if __name__ == "__main__":
    cs.run_tests([test_sample_charts_as_text, test_each_chart_page_is_one_sheet_of_a4_or_letter])
