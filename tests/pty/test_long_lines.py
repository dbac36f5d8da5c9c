"""Report lines longer than 80 columns in a real terminal: the Ahnentafel
chart of a person with long names and places, shown on the screen only.  A
line continues on the next row from column 1, with no empty row between the
two parts; the next line starts on the row after; nothing shows a control
character; the terminal is wider than 80 columns, and the program still
wraps at 80."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

FAMILY = """\
person base M Featherstonehaugh / Bartholomew / Maximilian
  born Abt 12 Dec 1890/91 in Wolverhampton, Staffordshire, United Kingdom
  died 3 Mar 1950 in Kidderminster, Worcestershire, England
"""


def test_long_entry_wraps_at_80(korvel, mkdb):
    run = h.Run(korvel)
    try:
        data = os.path.join(run.workdir, "data")
        os.makedirs(data)
        text = os.path.join(run.workdir, "family.txt")
        with open(text, "w") as f:
            f.write(FAMILY)
        subprocess.run([mkdb, text, data], check=True, stdout=subprocess.DEVNULL)
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(data.encode() + b"\r")
        run.wait_for_text("Enter base RIN", timeout=5)
        run.send(b"\r")
        run.wait_for_text("Enter Number of Generations", timeout=5)
        run.send(b"1\r")
        run.wait_for_text("<A>hnentafel", timeout=5)
        run.send(b"a")
        run.wait_for_text("<N>either", timeout=5)
        run.send(b"n")
        run.wait_for_text("Do you wish", timeout=5)
        run.settle()
        entry = (" 1  FEATHERSTONEHAUGH, Bartholomew Maximilian (1) b: Abt  12 Dec 1890/1891 "
                 "Wolverhampton, Staffordshire, United Kingdom")
        death = "                     d: 3 Mar 1950 Kidderminster, Worcestershire, England"
        row, col = run.wait_for_text(entry[:60], timeout=5)
        h.check(col == 1, "the entry starts in column 1:\n" + run.dump())
        h.check(run.row(row) == entry[:80] and run.row(row + 1) == entry[80:],
                "the entry continues on the next row from column 1:\n" + run.dump())
        h.check(run.row(row + 2) == death, "the death line follows at once:\n" + run.dump())
        h.check(run.row(row - 1).startswith("+" * 29 + " Generation  1"),
                "the banner stands above the entry:\n" + run.dump())
    finally:
        run.close()


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage: test_long_lines.py <korvel> <korvel_mkdb>")
        sys.exit(2)
    korvel, mkdb = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    try:
        h.COLUMNS = 100
        test_long_entry_wraps_at_80(korvel, mkdb)
        print("PASS test_long_entry_wraps_at_80")
    except h.Failure as e:
        print("FAIL test_long_entry_wraps_at_80\n{}".format(e))
        sys.exit(1)
