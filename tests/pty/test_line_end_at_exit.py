"""However the program ends, the shell's next prompt starts at column 1 of
its own row: when the cursor stands inside a line (Ctrl-C or a signal at a
prompt, standard input that ends in the middle of a typed line), the program
ends that line before it gives the terminal back; at the normal end the
cursor is at column 1 already and the prompt follows the last line at once,
without an empty line between.  Checked in an interactive bash, whose prompt
is written wherever the cursor stands."""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

TYPED = "/tmp/half"
PATH_LINE = "Enter drive:\\path of PAF data files ?  " + TYPED


def start_and_type(run, korvel):
    run.send(korvel.encode() + b"\r")
    run.wait_for_text("Enter drive:")
    run.send(TYPED.encode())
    run.wait_for_text(PATH_LINE)
    run.settle(0.2)


def ctrl_c(run, korvel):
    start_and_type(run, korvel)
    run.send(b"\x03")


def sigterm(run, korvel):
    start_and_type(run, korvel)
    os.kill(run.program_pid(), signal.SIGTERM)


def piped_input_ends(run, korvel):
    # Standard output is the terminal, standard input a pipe that ends in
    # the middle of the path.
    run.send("printf %s {} | {}\r".format(TYPED, korvel).encode())


def normal_end(run, korvel):
    data = h.make_data_dir(run.workdir)
    run.send(korvel.encode() + b"\r")
    run.wait_for_text("Enter drive:")
    run.send(data.encode() + b"\r")
    run.wait_for_text("<R>e-enter or <Q>uit")
    run.send(b"q")
    run.wait_for_text("<N>ew Data Base")
    run.send(b"q")
    run.wait_for_text("<K>eep or <E>rase")
    run.send(b"k")


def test_the_shell_prompt_starts_at_column_1(korvel):
    for what, end, status, last_line in (
            ("Ctrl-C at a typed line", ctrl_c, 128 + 2, PATH_LINE),
            ("SIGTERM at a typed line", sigterm, 128 + 15, PATH_LINE),
            ("the end of piped input in a typed line", piped_input_ends, 2, PATH_LINE),
            ("the normal end", normal_end, 0,
             "Do you want to <K>eep or <E>rase your Index file ?"),
    ):
        run = h.ShellRun()
        try:
            end(run, korvel)
            run.settle(0.3)
            run.wait_for_prompt()
            row = run.cursor()[0]
            h.check(run.row(row) == h.ShellRun.PROMPT.strip(),
                    "after {}: the shell's prompt should stand alone from column 1 of its "
                    "row:\n{}".format(what, run.dump()))
            h.check(row > 1 and run.row(row - 1).strip() == last_line,
                    "after {}: the row above the prompt should be the program's last line "
                    "{!r}:\n{}".format(what, last_line, run.dump()))
            run.command("echo status=$?")
            h.check(run.find("status={}".format(status)) is not None,
                    "after {}: expected status {}:\n{}".format(what, status, run.dump()))
        finally:
            run.close()


if __name__ == "__main__":
    h.main([test_the_shell_prompt_starts_at_column_1])
