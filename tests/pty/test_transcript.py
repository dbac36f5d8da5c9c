"""Standard output that is not a terminal: the program writes a plain-text
transcript of its screen, each row in UTF-8 as it leaves the screen, LF line
ends, no colours and no cursor moves, so that

    printf 'sample\\n\\n8\\nad' | korvel > log.txt

gives a log that a person can read and a script can grep."""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402



def test_a_chart_to_a_file_is_a_readable_log(korvel):
    work = tempfile.mkdtemp(prefix="korvel-log-")
    try:
        h.copy_sample(os.path.join(work, "sample"))
        log_path = os.path.join(work, "log.txt")
        done = subprocess.run(
            ["/bin/sh", "-c", "printf 'sample\\n\\n8\\nad' | {} > log.txt".format(korvel)],
            cwd=work, timeout=10, env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        h.check(done.returncode == 2,
                "the input ends at the restart dialogue (status 2), got {}".format(done.returncode))
        with open(log_path, "rb") as f:
            log = f.read()
        h.check(b"\x1b" not in log and b"\r" not in log,
                "the log should hold no escape bytes and no CR:\n{!r}".format(log[:400]))
        text = log.decode("utf-8")  # raises on anything but UTF-8
        lines = text.split("\n")
        h.check(text.endswith("\n") and lines[-1] == "", "the log should end with a line end")
        lines.pop()
        h.check(all(line == line.rstrip(" ") for line in lines),
                "rows should have their trailing blanks removed")
        h.check(all(len(line) <= 80 for line in lines), "rows are at most 80 characters")
        h.check(lines[0].strip() == "KORVEL.EXE",
                "the log should begin with the title (the cleared blank screen before it "
                "writes nothing): {!r}".format(lines[:3]))

        # What the user typed and what the program said, in order.
        in_order = [
            "Enter drive:\\path of PAF data files ?  sample",
            "Enter base RIN  <ENTER> IF 1 :",
            "Enter Number of Generations 8",
            "<D>escendant chart or <A>hnentafel or <Q>uit ?",
            "Output to <P>rinter, <D>isk file, <B>oth, or <N>either ?",
            "AHNENTAFEL CHART",
            "THE END",
            "<N>ew Data Base",
        ]
        at = 0
        for wanted in in_order:
            found = next((i for i in range(at, len(lines)) if wanted in lines[i]), None)
            h.check(found is not None,
                    "{!r} should follow in the log after line {}:\n{}".format(
                        wanted, at + 1, text))
            at = found + 1

        # Every line of the chart, as the report file has it (code page 437,
        # CR LF), stands in the log in the same order, accents in UTF-8.
        with open(os.path.join(work, "sample", "AHNENTAF.TXT"), "rb") as f:
            report = f.read().decode("cp437").split("\r\n")
        entries = [line.rstrip(" ") for line in report if line.startswith(" ") and "(" in line]
        h.check(len(entries) > 30, "the report should hold the chart's entries")
        at = 0
        for entry in entries:
            h.check(entry in lines[at:], "the chart line {!r} is missing from the log".format(entry))
            at = lines.index(entry, at) + 1
        h.check("    Spouse: DUBOIS, Hélène (2)  b: 2 Feb 1924 Lyon, Rhône, France" in lines,
                "the spouse line with its accents should be in the log")
        harrows = sum(1 for e in entries if e.split("  ", 1)[1].startswith("HARROW,"))
        grep = subprocess.run(["grep", "-c", "^ [0-9]*  HARROW,", log_path],
                              stdout=subprocess.PIPE, timeout=5)
        h.check(grep.stdout.strip() == str(harrows).encode(),
                "grep should count the {} Harrow entries, found {}".format(harrows, grep.stdout))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_a_typed_line_and_standard_input_work_as_before(korvel):
    # Standard input is read as it comes whatever standard output is; a
    # line edited with Backspace shows in the log as it was entered.
    work = tempfile.mkdtemp(prefix="korvel-log-")
    try:
        h.make_data_dir(work, "nodata")
        done = subprocess.run([korvel], input=b"nodataxy\x7f\x7f\nq", stdout=subprocess.PIPE,
                              cwd=work, timeout=5, env={"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin"})
        text = done.stdout.decode("utf-8")
        h.check(done.returncode == 2, "expected the end of input (2), got {}".format(done.returncode))
        h.check("              Enter drive:\\path of PAF data files ?  nodata\n" in text,
                "the path as entered should stand in the log:\n" + text)
        h.check("xy" not in text, "the erased characters should not be in the log:\n" + text)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    h.main([test_a_chart_to_a_file_is_a_readable_log,
            test_a_typed_line_and_standard_input_work_as_before])
