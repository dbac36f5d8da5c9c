"""The descent-line chart in a real terminal, on the sample database: the
ancestor chosen by name typed in UTF-8 with accented letters, the descendant
by RIN, the chart to the disk, and the relationship sentence on the screen
and in DESCDAT.TXT (code page 437 bytes, CR LF)."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

SENTENCE = "Désirée  LEFEBVRE is the grandmother of Thomas Edward HARROW"


def test_descent_chart_by_name(korvel):
    run = h.Run(korvel)
    try:
        data = os.path.join(run.workdir, "data")
        h.copy_sample(data)
        before = {n: open(os.path.join(data, n), "rb").read()
                  for n in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT")}
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(data.encode() + b"\r")
        run.wait_for_text("Enter base RIN", timeout=5)
        run.send(b"\r")
        run.wait_for_text("Enter Number of Generations", timeout=5)
        run.send(b"8\r")
        run.wait_for_text("<D>escendant chart", timeout=5)
        run.send(b"d")
        row, col = run.wait_for_text("Ancestor", timeout=5)
        h.check((row, col) == (1, 30) and run.is_bright(1, 30),
                "the lookup title should stand bright at row 1, column 30:\n" + run.dump())
        run.wait_for_text("1> RIN if known, else [ENTER]  : ", timeout=5)
        h.check(run.cursor() == (3, 43), "the RIN is typed at row 3, column 43:\n" + run.dump())
        run.send(b"\r")
        run.settle(0.2)
        h.check(run.cursor() == (4, 43), "the surname is typed at row 4, column 43:\n" + run.dump())
        run.send("lefebvre\r".encode())
        run.settle(0.2)
        run.send("désirée\r".encode())
        row, col = run.wait_for_text("Is this the individual you want [Y/N] ? ", timeout=5)
        h.check((row, col) == (10, 16), "the question stands at row 10, column 16:\n" + run.dump())
        h.check(run.find("LEFEBVRE, Désirée") == (4, 25),
                "the candidate's name stands at row 4, column 25:\n" + run.dump())
        run.send(b"y")
        run.wait_for_text("Descendant", timeout=5)
        run.wait_for_text("1> RIN if known", timeout=5)
        run.send(b"1\r")
        run.wait_for_text("HARROW, Thomas Edward", timeout=5)
        run.send(b"Y")
        run.wait_for_text("Send output to <D>isk file, <P>rinter, <Both, or <N>either ?", timeout=5)
        run.send(b"d")
        run.wait_for_text("Enter Title of Chart : ", timeout=5)
        run.send(b"\r")
        row, col = run.wait_for_text(SENTENCE, timeout=5)
        h.check(col == 6, "the sentence starts in column 6:\n" + run.dump())
        run.wait_for_text("<N>ew Data Base", timeout=5)
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase", timeout=5)
        run.send(b"k")
        status = run.wait_exit(timeout=5)
        h.check(status == 0, "the normal end should exit with 0, not {}".format(status))
        with open(os.path.join(data, "DESCDAT.TXT"), "rb") as f:
            report = f.read()
        line = b"      " + SENTENCE.encode("cp437") + b"\r\n"
        h.check(line in report, "DESCDAT.TXT should hold {!r}; it holds:\n{!r}".format(
            line, report))
        h.check(report.startswith(b" " * 38 + b"\r\n \r\n"),
                "an empty title is 38 blanks, then a line of one blank:\n{!r}".format(report[:60]))
        for name, content in before.items():
            h.check(open(os.path.join(data, name), "rb").read() == content,
                    name + " must not change")
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_descent_chart_by_name])
