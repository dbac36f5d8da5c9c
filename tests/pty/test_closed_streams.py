"""Started in a terminal without one of its standard streams (`korvel >&-`,
`korvel <&-`), the program does not wait for answers that cannot be given
or seen.  Without standard output nothing of the dialogue could be shown:
one line on standard error says so at once and the status is 1.  Without
standard input there is nothing to read: the program ends at once with the
status of the end of input, 2, instead of waiting for a key that then goes
to the shell.  In both cases the terminal is given back as it was."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402


def test_without_standard_output(korvel):
    run = h.Run(korvel, shell="{k} >&-")
    try:
        status = run.wait_exit(timeout=3)
        h.check(status == 1, "without standard output the status should be 1, not {}:\n{}".format(
            status, run.dump()))
        h.check(run.find("korvel: cannot write the standard output: Bad file descriptor")
                is not None,
                "the line on standard error is missing:\n" + run.dump())
        run.check_terminal_restored()
    finally:
        run.close()


def test_without_standard_input(korvel):
    run = h.Run(korvel, shell="{k} <&-")
    try:
        status = run.wait_exit(timeout=3)
        h.check(status == 2, "without standard input the status should be 2, not {}:\n{}".format(
            status, run.dump()))
        run.check_terminal_restored()
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_without_standard_output, test_without_standard_input])
