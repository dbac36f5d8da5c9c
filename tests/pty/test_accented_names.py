"""Accented names on the sample database in a real terminal: surnames in
code page 437 capitals on the screen and in AHNENTAF.TXT (MÜLLER, NúÑEZ:
letters only, ú has no capital there), and names typed in UTF-8 found
whatever their case: MÜLLER as surnames are shown, élise in small letters,
on the candidate screen and in the descent-line chart.

On a database that holds one name in several spellings (Müller and MÜLLER,
each a piece of its own, as PAF keeps them): "müller" with "Jürgen" finds
both, in RIN order; "GARCÍA", typed with a capital that code page 437
lacks, finds García, and is echoed and shown in the not-found message as
typed, never as "?"."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402



def report_bytes(data, name):
    """The report file of that name, whatever the case it was written in."""
    for entry in os.listdir(data):
        if entry.lower() == name.lower():
            with open(os.path.join(data, entry), "rb") as f:
                return f.read()
    return b""


def choose_by_name(run, surname, given, candidate):
    run.wait_for_text("1> RIN if known, else [ENTER]  : ", timeout=5)
    run.send(b"\r")
    run.settle(0.2)
    run.send(surname.encode() + b"\r")
    run.settle(0.2)
    run.send(given.encode() + b"\r")
    run.wait_for_text("Is this the individual you want [Y/N] ? ", timeout=5)
    h.check(run.find(candidate) == (4, 25),
            "the candidate {!r} should stand at row 4, column 25:\n{}".format(
                candidate, run.dump()))
    run.send(b"y")


def test_accented_names(korvel):
    run = h.Run(korvel)
    try:
        data = os.path.join(run.workdir, "data")
        h.copy_sample(data)
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(data.encode() + b"\r")
        run.wait_for_text("Enter base RIN", timeout=5)
        run.send(b"\r")
        run.wait_for_text("Enter Number of Generations", timeout=5)
        run.send(b"8\r")
        run.wait_for_text("<D>escendant chart", timeout=5)

        # The Ahnentafel chart to the disk.
        run.send(b"a")
        run.wait_for_text("<D>isk file", timeout=5)
        run.send(b"d")
        run.wait_for_text("<N>ew Data Base", timeout=10)
        ahnentafel = report_bytes(data, "AHNENTAF.TXT")
        for line in (" 3  MÜLLER, Margarethe Sophie (6) b: Jun 1894 Hamburg, Germany\r\n",
                     "NúÑEZ, María (31) b: 1775 Sevilla, Spain\r\n",
                     "MOREAU, Élise (27) b: Aft  1818 Évreux, Normandie, France\r\n"):
            h.check(line.encode("cp437") in ahnentafel,
                    "AHNENTAF.TXT should hold {!r}:\n{!r}".format(line, ahnentafel))
        h.check(b"MaLLER" not in ahnentafel, "MÜLLER must not be shown as MaLLER")

        # Same Data Base, the existing index, and a descent-line chart whose
        # persons are chosen by name.
        run.send(b"s")
        run.wait_for_text("xisting Index file", timeout=5)
        run.send(b"e")
        run.wait_for_text("<D>escendant chart", timeout=5)
        run.send(b"d")
        run.wait_for_text("Ancestor", timeout=5)
        choose_by_name(run, "MÜLLER", "karl", "MÜLLER, Karl Heinrich")
        run.wait_for_text("Descendant", timeout=5)
        choose_by_name(run, "harrow", "thomas", "HARROW, Thomas Edward")
        run.wait_for_text("Send output to <D>isk file", timeout=5)
        run.send(b"n")
        sentence = "Karl Heinrich MÜLLER is the  2 ggrandfather of Thomas Edward HARROW"
        row, col = run.wait_for_text(sentence, timeout=5)
        h.check(col == 6, "the sentence starts in column 6:\n" + run.dump())
        run.wait_for_text("<N>ew Data Base", timeout=5)

        # A first name typed in small letters with an accented capital stored.
        run.send(b"s")
        run.wait_for_text("xisting Index file", timeout=5)
        run.send(b"e")
        run.wait_for_text("<D>escendant chart", timeout=5)
        run.send(b"d")
        run.wait_for_text("Ancestor", timeout=5)
        choose_by_name(run, "moreau", "élise", "MOREAU, Élise")
        run.wait_for_text("Descendant", timeout=5)
        run.wait_for_text("1> RIN if known", timeout=5)
        run.send(b"\r")
        run.settle(0.2)
        run.send("dupré\r".encode())
        run.settle(0.2)
        run.send(b"\r")
        run.wait_for_text("DUPRÉ,  not found.", timeout=5)
        run.wait_for_text("Press <S>earch again or <Q>uit.", timeout=5)
        run.send(b"q")
        status = run.wait_exit(timeout=5)
        h.check(status == 0, "Q at the search-again prompt should end with 0, not {}".format(
            status))
    finally:
        run.close()


SPELLINGS = """
person jurgen M Müller / Jürgen
person jurgen2 M MÜLLER / Jürgen
  born 1901
person frieda F Schmidt / Frieda
person maria F García / María
  born 1930 in Sevilla
marriage jurgen2 + frieda
  children maria
"""


def test_every_spelling(korvel):
    run = h.Run(korvel)
    try:
        family = os.path.join(run.workdir, "family.txt")
        with open(family, "w", encoding="utf-8") as f:
            f.write(SPELLINGS)
        data = os.path.join(run.workdir, "data")
        subprocess.run([MKDB, family, data], check=True, capture_output=True, timeout=30)
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(data.encode() + b"\r")
        run.wait_for_text("Enter base RIN", timeout=5)
        run.send(b"4\r")
        run.wait_for_text("Enter Number of Generations", timeout=5)
        run.send(b"3\r")
        run.wait_for_text("<D>escendant chart", timeout=5)
        run.send(b"d")

        # "müller" and "Jürgen": both spellings, in RIN order; the second is
        # the father.
        run.wait_for_text("Ancestor", timeout=5)
        run.wait_for_text("1> RIN if known, else [ENTER]  : ", timeout=5)
        run.send(b"\r")
        run.settle(0.2)
        run.send("müller\r".encode())
        run.settle(0.2)
        run.send("Jürgen\r".encode())
        run.wait_for_text("Is this the individual you want [Y/N] ? ", timeout=5)
        h.check(run.row(4).rstrip() == "         RIN  1         MÜLLER, Jürgen",
                "the first candidate should be RIN 1:\n" + run.dump())
        run.send(b"n")
        run.wait_for_text("<C>ontinue or <Q>uit ?", timeout=5)
        run.send(b"c")
        run.wait_until(lambda: "RIN  2" in run.row(4), 5, "the second candidate")
        h.check(run.row(4).rstrip() == "         RIN  2         MÜLLER, Jürgen",
                "the second candidate should be RIN 2, stored as MÜLLER:\n" + run.dump())
        h.check(run.row(5).rstrip() == " " * 24 + " 1901", "its birth year:\n" + run.dump())
        run.wait_for_text("Is this the individual you want [Y/N] ? ", timeout=5)
        run.send(b"y")

        # "GARCÍA": Í is searched as í; the echo shows it as typed.
        run.wait_for_text("Descendant", timeout=5)
        run.wait_for_text("1> RIN if known, else [ENTER]  : ", timeout=5)
        run.send(b"\r")
        run.settle(0.2)
        run.send("GARCÍA\r".encode())
        run.settle(0.2)
        h.check(run.row(4).rstrip().endswith(": GARCÍA"),
                "the surname should be echoed as typed:\n" + run.dump())
        run.send(b"\r")
        run.wait_for_text("Is this the individual you want [Y/N] ? ", timeout=5)
        h.check(run.find("GARCíA, María") == (4, 25),
                "the candidate GARCíA, María at row 4, column 25:\n" + run.dump())
        run.send(b"y")
        run.wait_for_text("Send output to <D>isk file", timeout=5)
        run.send(b"n")
        run.wait_for_text("Jürgen  MÜLLER is the father of María  GARCíA", timeout=5)
        run.wait_for_text("<N>ew Data Base", timeout=5)

        # Not found: the message shows what was typed, never "?".
        run.send(b"s")
        run.wait_for_text("xisting Index file", timeout=5)
        run.send(b"e")
        run.wait_for_text("<D>escendant chart", timeout=5)
        run.send(b"d")
        run.wait_for_text("Ancestor", timeout=5)
        run.wait_for_text("1> RIN if known, else [ENTER]  : ", timeout=5)
        run.send(b"\r")
        run.settle(0.2)
        run.send("GARCÍAS\r".encode())
        run.settle(0.2)
        run.send("Íñigo\r".encode())
        run.wait_for_text("GARCÍAS, Íñigo not found.", timeout=5)
        h.check("?" not in run.row(10), "no \"?\" in the message:\n" + run.dump())
        run.wait_for_text("Press <S>earch again or <Q>uit.", timeout=5)
        run.send(b"q")
        status = run.wait_exit(timeout=5)
        h.check(status == 0, "Q at the search-again prompt should end with 0, not {}".format(
            status))
    finally:
        run.close()


MKDB = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else "korvel_mkdb"

if __name__ == "__main__":
    h.main([test_accented_names, test_every_spelling])
