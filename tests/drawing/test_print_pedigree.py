"""`korvel pedigree --print` through a real CUPS server of the test's own
(tests/cups/cupsserver.py): a queue with a driver (Generic PostScript, to a
file) gets the chart's PDF exactly as --output writes it and prints it;
CUPS's default destination is used for "cups:" and when KORVEL_PRINTER is
unset; a raw queue, a queue that does not exist and a printer device are
refused with a message and exit status 1, and no job is left.

Run as: python3 test_print_pedigree.py KORVEL KORVEL_MKDB"""

import os
import subprocess
import sys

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


def pedigree(korvel, cups, printer, *arguments):
    env = cups.env()
    # The sanitizer build's settings (its leak check's suppressions) go on.
    for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    if printer is not None:
        env["KORVEL_PRINTER"] = printer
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


if __name__ == "__main__":
    cs.run_tests([test_pdf_to_a_driver_queue, test_refused_printers])
