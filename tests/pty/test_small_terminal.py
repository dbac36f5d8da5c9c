"""A terminal narrower than 80 columns or shorter than 25 rows: before the
title one line says so, with the size found, and waits for a key; the key
only goes on (it is not typed into the path), and the title and the path
prompt follow as usual.  A resize later does not bring the notice back."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402


def test_notice_before_the_title(korvel):
    for columns, rows in ((60, 20), (80, 24), (79, 25)):
        # The size is set before the program starts (a stty in the shell
        # would race with the size that the spawning side sets).
        run = h.Run(korvel, dimensions=(rows, columns))
        try:
            notice = "Terminal is {} x {}; KORVEL needs 80 x 25. Press any key.".format(
                columns, rows)
            run.wait_for_text("Terminal is", timeout=5)
            run.settle()
            h.check(run.row(1) == notice and run.cursor() == (1, len(notice) + 1),
                    "{} x {}: the notice should stand alone on row 1, the cursor behind "
                    "it:\n{}".format(columns, rows, run.dump()))
            h.check(run.find("KORVEL.EXE") is None,
                    "{} x {}: the title should wait for the key:\n{}".format(
                        columns, rows, run.dump()))
            run.send(b"x")
            run.wait_for_text("Enter drive:", timeout=5)
            run.settle()
            h.check(run.find("KORVEL.EXE") == (1, 35) and run.find("Terminal is") is None,
                    "{} x {}: the title should follow on a cleared screen:\n{}".format(
                        columns, rows, run.dump()))
            h.check(run.row(7).endswith("PAF data files ?") and run.cursor() == (7, 54),
                    "{} x {}: the key should not be typed into the path:\n{}".format(
                        columns, rows, run.dump()))

            # Resized while it runs: the next screens come without the notice.
            run.child.setwinsize(rows - 2, columns - 10)
            data = h.make_data_dir(run.workdir)
            run.send(data.encode() + b"\r")
            run.wait_for_text("<R>e-enter or <Q>uit", timeout=5)
            run.send(b"q")
            run.wait_for_text("<N>ew Data Base", timeout=5)
            run.send(b"n")
            run.wait_for_text("Enter drive:", timeout=5)
            run.settle()
            h.check(run.find("Terminal is") is None,
                    "{} x {}: the notice came back after a resize:\n{}".format(
                        columns, rows, run.dump()))
        finally:
            run.close()


if __name__ == "__main__":
    h.main([test_notice_before_the_title])
