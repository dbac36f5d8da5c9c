"""The start-up screen in a real terminal: the screen is cleared, the three
title lines stand in their columns, three empty lines follow, and the path
prompt waits at column 15 with its key words in bright white.  While it
waits the program uses no CPU."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

PROMPT = "Enter drive:\\path of PAF data files ?  "
PROMPT_COLUMN = 15
PROMPT_ROW = 7
# The parts of the prompt in bright white.
BRIGHT_WORDS = ("drive:\\path", "PAF")


def test_start_up_screen(korvel):
    # Text left on the screen by an earlier command must be gone.
    leftover = "printf 'leftover line %s\\r\\n' $(seq 1 30); printf 'leftover'"
    run = h.Run(korvel, before_start=leftover)
    try:
        run.wait_for_text("Enter drive:", timeout=5)
        run.settle()
        screen = run.dump()
        h.check(run.find("leftover") is None, "the screen was not cleared:\n" + screen)

        h.check(run.row(1).strip() == "KORVEL.EXE" and run.first_column(1) == 35,
                "row 1 should be KORVEL.EXE from column 35:\n" + screen)
        version = run.row(2).strip()
        h.check(run.first_column(2) == 28 and len(version) == 24,
                "row 2 should be the 24-character version line from column 28 (found {!r}):\n{}"
                .format(version, screen))
        h.check(run.first_column(3) == 18,
                "row 3 should be the maker's line from column 18:\n" + screen)
        for n in (4, 5, 6):
            h.check(run.row(n) == "", "row {} should be empty:\n{}".format(n, screen))

        line = run.screen.display[PROMPT_ROW - 1]
        shown = line[PROMPT_COLUMN - 1:PROMPT_COLUMN - 1 + len(PROMPT)]
        h.check(line[:PROMPT_COLUMN - 1].strip() == "" and shown == PROMPT,
                "row {} should hold {!r} from column {}:\n{}".format(
                    PROMPT_ROW, PROMPT, PROMPT_COLUMN, screen))
        h.check(run.cursor() == (PROMPT_ROW, PROMPT_COLUMN + len(PROMPT)),
                "the cursor should wait behind the prompt's two blanks, at row {}, column {}:\n{}"
                .format(PROMPT_ROW, PROMPT_COLUMN + len(PROMPT), screen))
        h.check(not run.screen.cursor.hidden, "the cursor is hidden at the prompt")

        # Colour of every character of the prompt: bright for the key words,
        # colour 7 for the rest (the trailing blanks included).
        bright = set()
        for word in BRIGHT_WORDS:
            start = PROMPT.index(word)
            bright.update(range(start, start + len(word)))
        wrong = []
        for i, ch in enumerate(PROMPT):
            column = PROMPT_COLUMN + i
            expect_bright = i in bright
            ok = run.is_bright(PROMPT_ROW, column) if expect_bright else run.is_normal(
                PROMPT_ROW, column)
            if not ok:
                wrong.append("column {} {!r}: expected {}, found {}".format(
                    column, ch, "bright white" if expect_bright else "colour 7",
                    run.cell(PROMPT_ROW, column)))
        h.check(not wrong, "prompt colours:\n  " + "\n  ".join(wrong))
        for n, column in ((1, 35), (2, 28), (3, 18)):
            h.check(run.is_normal(n, column),
                    "title row {} should be in colour 7: {}".format(n, run.cell(n, column)))

        # Waiting for the answer costs no CPU.
        pid = run.program_pid()
        h.check(pid is not None, "the program's process was not found")
        used = run.cpu_seconds(pid)
        time.sleep(1.5)
        used = run.cpu_seconds(pid) - used
        h.check(used < 0.2, "the program used {:.2f} s of CPU in 1.5 s of waiting".format(used))
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_start_up_screen])
