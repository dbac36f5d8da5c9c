"""Export then import gives the database back: the same individuals and
marriages under the same RINs and MRINs, with the same names, sexes, dates,
places and links, and the same Ahnentafel and descent-line charts.

Run on the sample database and on a small family made for the forms that are
easy to lose on the way: a dual year, the three qualifiers, a date after
1991, a place whose first or
middle piece is empty, a piece that begins with a number ("2nd Street",
which the charts show empty but the database holds), letters of code page
437 above 127, a second
marriage, a marriage with a wife and no husband, a RIN with no one in it
(the export leaves it out; the import keeps the numbers of the ids, so the
gap stays), spellings that differ only in capitals, each its own piece
("LeRoy" and "Leroy", a place "Paris" after a surname "PARIS", a given name
"William" after "SIR WILLIAM"), and two wives whom the charts show without
a surname, as "________": one has none, the other "UNKNOWN", stored after a
place "Unknown" (which the charts show as a name)."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pafdb  # noqa: E402

FAMILY = """
person john M Smith / John / William
  born 12 Jan 1890 in Dover, , Kent
  died Abt 1950 in , Kent, England
person mary F Jones / Mary
  born Mar 1750/51
  died Bef 1999
person ann F O'Brien / Ann / Désirée
  born Aft 3 Feb 1912 in Zürich
person henry M Smith / Henry
  born 1920 in 2nd Street, Leeds
person gap M Nobody / Left / Out
person kate F Smith / Kate
  born Bef 2 Feb 1699/1700
marriage john + mary
  married Aft 3 Feb 1912 in Leeds, Yorkshire, England
  children henry
marriage john + ann
  married 1930
marriage - + ann
  children kate
person paris M PARIS / SIR / WILLIAM
  born 1870 in Lyon, , France
person leroy M LeRoy / William / VIII
  born 1900 in Paris, , France
person eliz F / Elizabeth
  born 1902 in Paris, , France
  died 1980 in Unknown
person unk F UNKNOWN / Elizabeth
  born 1905 in Paris, , France
person leroy2 F Leroy / Anne
  born 1930 in PARIS
marriage leroy + eliz
  children leroy2
marriage leroy + unk
"""


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, timeout=60, **kwargs)
    if result.returncode != 0:
        fail("{} ended with {}:\n{}".format(" ".join(args), result.returncode,
                                            result.stderr.decode(errors="replace")))
    return result


def blank_record(directory, rin):
    """Empties individual `rin` (a record that holds nobody)."""
    path = pafdb.find_file(directory, "indiv2.dat")
    with open(path, "r+b") as f:
        f.seek(92 * rin)
        f.write(bytes(92))


def check_round_trip(korvel, source, work, base_rins, lines=()):
    ged = os.path.join(work, "out.ged")
    back = os.path.join(work, "back")
    run([korvel, "export", source, ged])
    result = run([korvel, "import", ged, back])
    summary = result.stderr.decode() + result.stdout.decode()
    if "numbers of the file's ids" not in summary:
        fail("the export's ids should keep their numbers:\n" + summary)

    a = pafdb.Database(source)
    b = pafdb.Database(back)
    if a.highest_rin != b.highest_rin:
        fail("highestRin {} came back as {}".format(a.highest_rin, b.highest_rin))
    for rin in range(1, a.highest_rin + 1):
        if a.is_empty(rin):
            if not b.is_empty(rin):
                fail("RIN {} was empty and came back as {}".format(rin, b.person(rin)))
            continue
        if a.person(rin) != b.person(rin):
            fail("RIN {} changed:\n  was  {}\n  now  {}".format(rin, a.person(rin), b.person(rin)))
    if a.marriage_count() != b.marriage_count():
        fail("{} marriages came back as {}".format(a.marriage_count(), b.marriage_count()))
    for mrin in range(1, a.marriage_count() + 1):
        if a.marriage(mrin) != b.marriage(mrin):
            fail("MRIN {} changed:\n  was  {}\n  now  {}".format(mrin, a.marriage(mrin),
                                                               b.marriage(mrin)))
    for rin in base_rins:
        before = pafdb.ahnentafel_report(korvel, source, rin, 53)
        after = pafdb.ahnentafel_report(korvel, back, rin, 53)
        if before != after:
            fail("the Ahnentafel chart of RIN {} differs:\n{}\n---\n{}".format(
                rin, before.decode("cp437"), after.decode("cp437")))
    for ancestor, descendant in lines:
        before = pafdb.descent_report(korvel, source, ancestor, descendant)
        after = pafdb.descent_report(korvel, back, ancestor, descendant)
        if b"is the" not in before:
            fail("no descent line from {} to {}:\n{}".format(ancestor, descendant,
                                                             before.decode("cp437")))
        if before != after:
            fail("the descent-line chart from {} to {} differs:\n{}\n---\n{}".format(
                ancestor, descendant, before.decode("cp437"), after.decode("cp437")))


def main():
    korvel, mkdb = sys.argv[1], sys.argv[2]
    here = os.path.dirname(os.path.abspath(__file__))
    sample = os.path.join(here, "..", "..", "sample")
    with tempfile.TemporaryDirectory() as work:
        # The sample, copied so that the charts' files stay out of the tree.
        copy = os.path.join(work, "sample")
        os.mkdir(copy)
        for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
            with open(os.path.join(sample, name), "rb") as f, \
                    open(os.path.join(copy, name), "wb") as g:
                g.write(f.read())
        count = pafdb.Database(copy).highest_rin
        trip = os.path.join(work, "sample-trip")
        os.mkdir(trip)
        # Descent lines from the deepest ancestors of RIN 1 down to it.
        index = pafdb.build_index(korvel, copy, 1, 53)
        deepest = [rin for _, rin in sorted(index)[-3:]]
        check_round_trip(korvel, copy, trip, range(1, count + 1), [(r, 1) for r in deepest])

        family_text = os.path.join(work, "family.txt")
        with open(family_text, "w", encoding="utf-8") as f:
            f.write(FAMILY)
        family = os.path.join(work, "family")
        run([mkdb, family_text, family])
        blank_record(family, 5)
        trip = os.path.join(work, "family-trip")
        os.mkdir(trip)
        check_round_trip(korvel, family, trip, [1, 3, 4, 6, 7, 8, 9, 10, 11],
                         [(1, 4), (2, 4), (9, 11)])
    print("ok")


if __name__ == "__main__":
    main()
