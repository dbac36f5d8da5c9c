"""Standard input that is not a terminal: keys and lines are read from the
byte stream as they come, so a script can drive the program, and when the
input ends while the program waits for it, the program ends at once with a
non-zero status instead of waiting forever."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

LIMIT = 3  # seconds; the program should end in a fraction of that


def test_input_that_ends_early(korvel):
    work = tempfile.mkdtemp(prefix="korvel-pipe-")
    try:
        data = h.make_data_dir(work)
        cases = [
            # (what, standard input, shell form or None, text expected in the output)
            ("no input at all (/dev/null)", None, None, "Enter "),
            ("standard input closed", None, "exec {k} <&-", None),
            ("a path typed without its line end", data.encode(), None, "Enter "),
            ("the input ends at the Re-enter/Quit choice", data.encode() + b"\n", None,
             "not found in"),
            ("the input ends at the restart dialogue", data.encode() + b"\nq", None,
             "Do you wish"),
        ]
        for what, stdin_bytes, shell, expected in cases:
            status, output, seconds = h.run_plain(korvel, stdin_bytes, timeout=LIMIT, shell=shell)
            text = h.plain_text(output)
            h.check(status != 0 and status < 128,
                    "{}: expected a non-zero exit status of the program's own, got {}".format(
                        what, status))
            if expected is not None:
                h.check(expected in text,
                        "{}: expected {!r} in the output, which was:\n{!r}".format(
                            what, expected, text[-1500:]))
        h.check(h.files_in(data) == [],
                "the data directory should stay empty, it holds {}".format(h.files_in(data)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_a_script_drives_the_program_to_its_normal_end(korvel):
    work = tempfile.mkdtemp(prefix="korvel-pipe-")
    try:
        data = h.make_data_dir(work)
        # The path as a line, then the single-key answers Quit, Quit, Keep,
        # each followed by a line end as a script writes it (LF or CR LF).
        for ending in (b"\n", b"\r\n"):
            script = data.encode() + ending + b"q" + ending + b"q" + ending + b"k" + ending
            status, output, _ = h.run_plain(korvel, script, timeout=LIMIT)
            text = h.plain_text(output)
            h.check(status == 0,
                    "input {!r}: expected the normal end (0), got {}; output:\n{!r}".format(
                        script, status, text[-1500:]))
            h.check("Do you want to <K>eep or <E>rase your Index file ?" in text,
                    "input {!r}: the Keep/Erase question was not shown:\n{!r}".format(
                        script, text[-1500:]))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    h.main([test_input_that_ends_early, test_a_script_drives_the_program_to_its_normal_end])
