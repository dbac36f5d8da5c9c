"""A small database whose pieces hold GEDCOM's own separators, for the tests
that give KORVEL's export to other genealogy programs: a "/" in a given name
("Anne/Marie") and in a surname ("Smith/Jones"), a "," in a place piece
("Washington, DC", "Paris, Texas") and in a surname ("O,Neil", which needs
nothing done).  The database is made by `korvel import` from a GEDCOM file in
the export's own form, and checked piece by piece before it is used."""

import os
import subprocess

import pafdb

NAME_SLASH = "\u2044"   # what the export writes in NAME for a "/" within a piece
PLACE_COMMA = "\u201a"  # and in PLAC for a "," within a piece

SOURCE = "\n".join([
    "0 HEAD", "1 CHAR UTF-8",
    "0 @I1@ INDI", "1 NAME Anne" + NAME_SLASH + "Marie Lou /Brown/", "2 GIVN Anne/Marie Lou",
    "2 SURN Brown", "1 SEX F", "1 BIRT", "2 DATE 1 JAN 1900",
    "2 PLAC Washington" + PLACE_COMMA + " DC, , USA", "1 FAMS @F1@",
    "0 @I2@ INDI", "1 NAME /Smith" + NAME_SLASH + "Jones/", "2 SURN Smith/Jones", "1 SEX M",
    "1 DEAT", "2 DATE 1950", "2 PLAC a" + PLACE_COMMA + "b, Kent",
    "0 @I3@ INDI", "1 NAME Pat /O,Neil/", "1 SEX M", "1 BIRT", "2 DATE 1901", "2 PLAC Dover",
    "0 @I4@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@",
    "0 @F1@ FAM", "1 HUSB @I4@", "1 WIFE @I1@", "1 MARR", "2 DATE 1920",
    "2 PLAC Paris" + PLACE_COMMA + " Texas, Lamar, USA",
    "0 TRLR", ""])

# Every person's pieces: surname, given names, birth place, death place.
PEOPLE = {
    ("Brown", "Anne/Marie", "Lou", ("Washington, DC", "", "USA"), ("", "", "")),
    ("Smith/Jones", "", "", ("", "", ""), ("a,b", "Kent", "")),
    ("O,Neil", "Pat", "", ("Dover", "", ""), ("", "", "")),
    ("Smith", "John", "", ("", "", ""), ("", "", "")),
}
MARRIAGE_PLACE = ("Paris, Texas", "Lamar", "USA")
# The export's warnings: two names with "/", three places with ",".
WARNINGS = 5


def fail(message):
    print("FAIL: " + message)
    raise SystemExit(1)


def people_of(db):
    """The pieces of every person in a database, as in PEOPLE."""
    found = set()
    for rin in range(1, db.highest_rin + 1):
        if db.is_empty(rin):
            continue
        p = db.person(rin)
        found.add((p["surname"], p["given1"], p["given2"], tuple(p["birthPlace"]),
                   tuple(p["deathPlace"])))
    return found


def make_database(korvel, work):
    """The database, in work/source; returns its directory."""
    source = os.path.join(work, "source.ged")
    with open(source, "w", encoding="utf-8") as f:
        f.write(SOURCE)
    directory = os.path.join(work, "source")
    result = subprocess.run([korvel, "import", source, directory], capture_output=True,
                            timeout=60)
    if result.returncode != 0:
        fail("korvel import of the source: " + result.stderr.decode(errors="replace"))
    db = pafdb.Database(directory)
    if people_of(db) != PEOPLE or tuple(db.marriage(1)["place"]) != MARRIAGE_PLACE:
        fail("the source database holds {} and {}".format(people_of(db), db.marriage(1)))
    return directory


def export(korvel, directory, path):
    """korvel export, with its warnings checked."""
    result = subprocess.run([korvel, "export", directory, path], capture_output=True, timeout=60)
    warnings = result.stderr.decode(errors="replace").splitlines()
    if result.returncode != 0 or len(warnings) != WARNINGS or \
            not all(w.startswith("korvel: warning: INDIV2.DAT RIN ") or
                    w.startswith("korvel: warning: MARR2.DAT MRIN ") for w in warnings):
        fail("korvel export: status {}, messages:\n{}".format(result.returncode,
                                                             "\n".join(warnings)))


def plain(text):
    """A text with the export's look-alike characters as what they stand for."""
    return text.replace(NAME_SLASH, "/").replace(PLACE_COMMA, ",")
