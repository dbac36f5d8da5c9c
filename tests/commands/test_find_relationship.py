"""`korvel find` and `korvel relationship` run as a user runs them, on a copy
of the sample and on the sample's own GEDCOM export (a file, and standard
input).

- find: who a name finds (beginnings of name words, any order, capitals and
  accents alike, --soundex), RIN order, aligned columns, --format tsv with a
  header, the GEDCOM id column for a GEDCOM source, exit statuses 0, 1, 2.
- relationship: the sentence, the common ancestors and the two lines down
  from them, each exactly the chart `korvel descent` draws for that line;
  --format tsv; a direct line; half relations are not in the sample, so
  the terms are the unit tests'; not related by blood (exit 1); the same
  person; a PERSON given by name, and a name that gives several people
  (exit 2, find's lines on standard error).
- The data directory is left exactly as it was.

Run as: python3 test_find_relationship.py KORVEL [KORVEL_MKDB]"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(korvel, *arguments, stdin=None):
    r = subprocess.run([korvel] + list(arguments), input=stdin, capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8", "replace")


def expect(korvel, arguments, status, out=None, err_start=None, stdin=None):
    got_status, got_out, got_err = run(korvel, *arguments, stdin=stdin)
    if got_status != status:
        fail("{}: exit {} instead of {}\n{}{}".format(arguments, got_status, status, got_out,
                                                     got_err))
    if out is not None and got_out != out:
        fail("{}: standard output\n{!r}\ninstead of\n{!r}".format(arguments, got_out, out))
    if err_start is not None and not got_err.startswith(err_start):
        fail("{}: messages {!r}, expected to begin {!r}".format(arguments, got_err, err_start))
    return got_out, got_err


def rins_of(text):
    return [int(line.split()[0]) for line in text.splitlines()]


def check_find(korvel, data, ged):
    harrows = [1, 3, 4, 5, 7, 11, 14, 18, 28, 34, 36]
    out, _ = expect(korvel, ["find", data, "harr"], 0)
    if rins_of(out) != harrows:
        fail("find harr: {}".format(rins_of(out)))
    first = out.splitlines()[0]
    if first != (" 1  HARROW, Thomas Edward   b: 14 Mar 1921 Canterbury, Kent, England       "
                 "d: Abt  1988 Ashford, England"):
        fail("find harr, first line: {!r}".format(first))
    # Every line has its name and its birth in the same columns.
    for line in out.splitlines():
        if line[4:11] != "HARROW," or (len(line) > 28 and line[28:30] != "b:"):
            fail("find harr: a line out of its columns: {!r}".format(line))
    for name in (["muller"], ["MÜLL"], ["müller"]):
        out, _ = expect(korvel, ["find", data] + name, 0)
        if rins_of(out) != [6, 9, 15, 22, 32]:
            fail("find {}: {}".format(name, rins_of(out)))
    a, _ = expect(korvel, ["find", data, "thomas", "harrow"], 0)
    b, _ = expect(korvel, ["find", data, "harrow thomas"], 0)
    if a != b or rins_of(a) != [1, 34]:
        fail("thomas harrow and harrow thomas: {} and {}".format(rins_of(a), rins_of(b)))
    out, _ = expect(korvel, ["find", data, "helene"], 0)
    if rins_of(out) != [2] or "DUBOIS, Hélène Marguerite" not in out:
        fail("find helene: {!r}".format(out))
    out, _ = expect(korvel, ["find", "--soundex", data, "mueller", "karl"], 0)
    if rins_of(out) != [22]:
        fail("find --soundex mueller karl: {!r}".format(out))
    out, _ = expect(korvel, ["find", data, "anne", "--format", "tsv"], 0)
    if out != ("rin\tname\tbirth_date\tbirth_place\tdeath_date\tdeath_place\n"
               "3\tHARROW, Anne Désirée\t9 Sep 1950\tCanterbury, Kent, England\t\t\n"):
        fail("find anne --format tsv: {!r}".format(out))
    expect(korvel, ["find", data, "zebedee"], 1, out="",
           err_start="korvel: no one in {} is named 'zebedee'".format(data))
    expect(korvel, ["find", data], 2, out="", err_start="korvel: find takes SOURCE and NAME")
    expect(korvel, ["find", data, "x", "--format", "xml"], 2, out="",
           err_start="korvel: unknown format 'xml'")
    expect(korvel, ["find", os.path.join(data, "none"), "x"], 1, out="", err_start="korvel: ")

    # A GEDCOM source: the ids of the file in a column of their own.
    out, _ = expect(korvel, ["find", ged, "anne"], 0)
    if out != "3  @I3@  HARROW, Anne Désirée  b: 9 Sep 1950 Canterbury, Kent, England\n":
        fail("find GEDCOM anne: {!r}".format(out))
    with open(ged, "rb") as f:
        piped, _ = expect(korvel, ["find", "-", "anne"], 0, stdin=f.read())
    if piped != out:
        fail("find - anne on standard input: {!r}".format(piped))
    with open(ged, "rb") as f:
        expect(korvel, ["find", "-", "zebedee"], 1, out="", stdin=f.read(),
               err_start="korvel: no one in standard input is named 'zebedee'")
    out, _ = expect(korvel, ["find", ged, "anne", "--format", "tsv"], 0)
    if not out.startswith("rin\tgedcom_id\tname\t") or "\n3\t@I3@\tHARROW, Anne" not in out:
        fail("find GEDCOM --format tsv: {!r}".format(out))


def check_relationship(korvel, data, ged):
    out, _ = expect(korvel, ["relationship", data, "7", "8"], 0)
    lines = out.split("\n")
    if lines[:2] != ["William HARROW is the first cousin of Ann Elizabeth WHITFIELD",
                     "Common ancestors: John HARROW (18) and Isabel Begoña ORTEGA (19); "
                     "generations up 2 and 2"]:
        fail("relationship 7 8: {!r}".format(lines[:2]))
    # The two lines down, each the chart that descent draws.
    charts = "\n".join(lines[2:])
    line1, _ = expect(korvel, ["descent", data, "18", "7", "--title", "Line of William HARROW"], 0)
    line2, _ = expect(korvel, ["descent", data, "18", "8", "--title",
                               "Line of Ann Elizabeth WHITFIELD"], 0)
    if charts != "\n" + line1 + "\n" + line2:
        fail("relationship 7 8: the charts are not descent's:\n" + out)

    # (source, PERSON1, PERSON2, the tsv lines)
    cases = [
        (data, "7", "8", "18+19\t2\t2\tfirst cousin\n"),
        (data, "8", "7", "18+19\t2\t2\tfirst cousin\n"),
        (data, "1", "4", "5+6\t1\t1\tbrother\n"),
        (data, "walter", "anne désirée", "5+6\t1\t2\tuncle\n"),
        (data, "3", "4", "5+6\t2\t1\tniece\n"),
        (data, "1", "3", "1\t0\t1\tfather\n"),
        (data, "1", "5", "5\t1\t0\tson\n"),
        # Anne's grandfather's parents were first cousins: from both of
        # them the line up to John Harrow is five generations.
        (data, "18", "3", "18\t0\t5\t3rd great-grandfather\n"),
        # William is Anne's great-grandfather, and the first cousin of her
        # great-grandmother Ann Whitfield: a second, independent relation.
        (data, "3", "7", "7\t3\t0\tgreat-granddaughter\n"
                         "18+19\t5\t2\tfirst cousin 3 times removed\n"),
        (ged, "@I6@", "@I1@", "6\t0\t1\tmother\n"),
    ]
    for source, person1, person2, expected in cases:
        expect(korvel, ["relationship", source, person1, person2, "--format", "tsv"], 0,
               out=expected)
    out, _ = expect(korvel, ["relationship", ged, "@I7@", "@I8@"], 0)
    if not out.startswith("William HARROW is the first cousin of Ann Elizabeth WHITFIELD\n"
                          "Common ancestors: John HARROW (18, @I18@) and Isabel Begoña ORTEGA "
                          "(19, @I19@); generations up 2 and 2\n"):
        fail("relationship of a GEDCOM source: {!r}".format(out[:300]))
    out, _ = expect(korvel, ["relationship", data, "3", "7"], 0)
    if ("Anne Désirée HARROW is the great-granddaughter of William HARROW\n" not in out
            or "\nAnne Désirée HARROW is also the first cousin 3 times removed of William "
               "HARROW\n" not in out):
        fail("relationship 3 7: {!r}".format(out))
    out, _ = expect(korvel, ["relationship", data, "1", "3"], 0)
    if not out.startswith("Thomas Edward HARROW is the father of Anne Désirée HARROW\n"
                          "Common ancestor: Thomas Edward HARROW (1); generations up 0 and 1\n"):
        fail("relationship 1 3: {!r}".format(out[:300]))
    # One chart only: Thomas is the common ancestor himself.
    if out.count("Produced by KORVEL") != 1:
        fail("relationship 1 3: one chart expected:\n" + out)

    expect(korvel, ["relationship", data, "2", "6"], 1,
           out="Hélène Marguerite DUBOIS and Margarethe Sophie MÜLLER are not related by blood\n")
    expect(korvel, ["relationship", data, "2", "6", "--format", "tsv"], 1, out="")
    expect(korvel, ["relationship", data, "1", "thomas edward"], 0,
           out="Thomas Edward HARROW is the same person as Thomas Edward HARROW\n")
    expect(korvel, ["relationship", data, "1", "1", "--format", "tsv"], 0,
           out="1\t0\t0\tsame person\n")
    _, err = expect(korvel, ["relationship", data, "harrow", "1"], 2, out="")
    if "\n 3  HARROW, Anne Désirée " not in err:
        fail("relationship with an ambiguous name: find's lines expected:\n" + err)
    expect(korvel, ["relationship", data, "1", "zebedee"], 1, out="")
    expect(korvel, ["relationship", data, "1"], 2, out="",
           err_start="korvel: relationship takes SOURCE, PERSON1 and PERSON2")
    expect(korvel, ["relationship", data, "1", "2", "--format", "csv"], 2, out="",
           err_start="korvel: unknown format 'csv'")


# A GEDCOM tree whose names code page 437 cannot hold.
NON_LATIN = (
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Γεώργιος /Παπαδόπουλος/\n1 SEX M\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Ольга /Ёлкина/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Νίκος /Παπαδόπουλος/\n1 SEX M\n1 FAMC @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n0 TRLR\n")


def check_names_as_written(korvel, work):
    """The relationship's sentence and common ancestors, and descent's
    message, name a GEDCOM source's people as the file wrote them, as find
    lists them (the charts keep their code page 437 lines)."""
    ged = os.path.join(work, "non-latin.ged")
    with open(ged, "w", encoding="utf-8") as f:
        f.write(NON_LATIN)
    out, _ = expect(korvel, ["relationship", ged, "@I3@", "@I1@"], 0)
    if not out.startswith("Νίκος ΠΑΠΑΔΟΠΟΥΛΟΣ is the son of Γεώργιος ΠΑΠΑΔΟΠΟΥΛΟΣ\n"
                          "Common ancestor: Γεώργιος ΠΑΠΑΔΟΠΟΥΛΟΣ (1, @I1@); generations up 1 "
                          "and 0\n"):
        fail("relationship of Greek names: {!r}".format(out[:300]))
    expect(korvel, ["relationship", ged, "@I1@", "@I2@"], 1,
           out="Γεώργιος ΠΑΠΑΔΟΠΟΥΛΟΣ and Ольга ЁЛКИНА are not related by blood\n")
    expect(korvel, ["descent", ged, "@I3@", "@I1@"], 1, out="",
           err_start="korvel: no line of descent from RIN 3 (ΠΑΠΑΔΟΠΟΥΛΟΣ, Νίκος) down to "
                     "RIN 1 (ΠΑΠΑΔΟΠΟΥΛΟΣ, Γεώργιος)")


def check_full_disk(korvel, data):
    """Standard output that cannot be written (a full disk): a message with
    the cause and status 1, for the list, the sentence and the charts."""
    if not os.path.exists("/dev/full"):
        return
    for arguments in (["find", data, "harr"], ["relationship", data, "7", "8"],
                      ["relationship", data, "7", "8", "--format", "tsv"]):
        with open("/dev/full", "wb") as full:
            r = subprocess.run([korvel] + arguments, stdout=full, stderr=subprocess.PIPE,
                               timeout=60)
        err = r.stderr.decode("utf-8", "replace")
        if r.returncode != 1 or "No space left on device" not in err:
            fail("{} to a full disk: status {}, {!r}".format(arguments, r.returncode, err))


def main():
    korvel = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        os.mkdir(data)
        for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
            shutil.copy(os.path.join(SAMPLE, name), data)
        ged = os.path.join(work, "sample.ged")
        status, _, err = run(korvel, "export", data, ged)
        if status != 0:
            fail("korvel export: " + err)
        before = sorted(os.listdir(data))
        check_find(korvel, data, ged)
        check_relationship(korvel, data, ged)
        check_names_as_written(korvel, work)
        check_full_disk(korvel, data)
        if sorted(os.listdir(data)) != before:
            fail("the data directory changed: {}".format(sorted(os.listdir(data))))
    print("ok")


if __name__ == "__main__":
    main()
