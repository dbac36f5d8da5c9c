"""Keys at a single-key prompt in a real terminal.  At the Re-enter/Quit
choice after the not-found notice, keys that the terminal sends as escape
sequences (arrows, function keys, Alt+letter) are one extended key each and
choose nothing, even those whose last byte is a choice letter (F2 is ESC O Q,
F3 is ESC O R, Alt+Q is ESC q); so do digits, the blank, Enter, Ctrl-S
(which must not stop the output) and Ctrl-Z (a suspend, which the kernel
drops here: this terminal's session has no job control, so the program only
draws its screen anew).  Nothing is echoed.  (Ctrl-\\ ends the program: see
test_terminal_restored.)  Then Q leads on to the restart dialogue, Q to the
Keep/Erase question and K ends the program normally."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

CHOICE_PROMPT = "Press <R>e-enter or <Q>uit"

# Each is sent on its own, with a pause after it.
IGNORED_KEYS = [
    ("Up", b"\x1b[A"),
    ("Down", b"\x1b[B"),
    ("Up in application mode", b"\x1bOA"),
    ("F1", b"\x1bOP"),
    ("F2", b"\x1bOQ"),
    ("F3", b"\x1bOR"),
    ("F5", b"\x1b[15~"),
    ("Ctrl+Up", b"\x1b[1;5A"),
    ("Home", b"\x1b[H"),
    ("Linux console F1", b"\x1b[[A"),
    ("Alt+Up", b"\x1b\x1b[A"),
    ("Alt+q", b"\x1bq"),
    ("Alt+R", b"\x1bR"),
    ("Esc", b"\x1b"),
    ("digit", b"1"),
    ("blank", b" "),
    ("Enter", b"\r"),
    ("Ctrl-Z", b"\x1a"),
    ("Ctrl-S", b"\x13"),  # must not stop the output: Q must still be answered
    ("e acute", "é".encode()),
]


def test_extended_keys_choose_nothing(korvel):
    run = h.Run(korvel)
    try:
        data = h.make_data_dir(run.workdir)
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(data.encode() + b"\r")
        run.wait_for_text("not found in", timeout=5)
        row, _ = run.wait_for_text(CHOICE_PROMPT, timeout=5)
        run.settle()
        h.check(run.first_column(row) == 15 and run.is_bright(row, 15 + len("Press <")),
                "the Re-enter/Quit prompt should start at column 15 with R bright:\n"
                + run.dump())
        h.check(h.files_in(data) == [],
                "the data directory should stay empty, it holds {}".format(h.files_in(data)))

        before = (run.rows(), run.cursor())
        for name, key in IGNORED_KEYS:
            run.send(key)
            run.settle(0.2)
            h.check(run.child.isalive() and (run.rows(), run.cursor()) == before,
                    "the key {} ({!r}) changed the screen or ended the program:\n{}".format(
                        name, key, run.dump()))

        run.send(b"q")
        run.wait_for_text("Do you wish", timeout=5)
        run.wait_for_text("<N>ew Data Base", timeout=5)
        run.send(b"q")
        run.wait_for_text("<K>eep or <E>rase", timeout=5)
        run.send(b"k")
        status = run.wait_exit(timeout=5)
        h.check(status == 0, "the normal end should exit with 0, not {}".format(status))
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_extended_keys_choose_nothing])
