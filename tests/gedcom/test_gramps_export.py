"""The sample database exported by KORVEL and read by a real genealogy
program: GRAMPS imports the GEDCOM file into a family tree of its own (in a
temporary GRAMPSHOME) and exports the tree back to GEDCOM.  Every person of
the sample, with sex, names, birth and death dates and places, and every
family, with husband, wife, marriage date and place and children, must be
in KORVEL's file and in GRAMPS's, and GRAMPS must report no errors on
import.

What is expected is read from the sample's own text, sample/family.txt,
not from the database files or from KORVEL's output.

Run as: python3 test_gramps_export.py KORVEL [KORVEL_MKDB]"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))

MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]
QUALIFIERS = {"Bef": "BEF", "Abt": "ABT", "Aft": "AFT"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


# --- the sample as written -------------------------------------------------------

def family_date(text):
    """A date of the family text as (qualifier, day, month, year, second year)."""
    words = text.split()
    if not words or words == ["-"]:
        return None
    qualifier = ""
    if words[0] in QUALIFIERS:
        qualifier = QUALIFIERS[words.pop(0)]
    year_text = words.pop()
    month = words.pop().upper() if words else ""
    day = int(words.pop()) if words else 0
    first, _, second = year_text.partition("/")
    year = int(first)
    second_year = None
    if second:
        # "1750/51": the second year's leading digits are the first's.
        second_year = int(first[:len(first) - len(second)] + second)
        if second_year < year:
            second_year += 10 ** len(second)
    return (qualifier, day, month, year, second_year)


def family_place(text):
    """The GEDCOM place of the pieces: positions kept, empty ones at the end left out."""
    pieces = [p.strip() for p in text.split(",")] if text.strip() else []
    while pieces and not pieces[-1]:
        pieces.pop()
    return ", ".join(pieces)


def event(text):
    date_text, _, place_text = text.partition(" in ")
    if text.startswith("in "):
        date_text, place_text = "", text[3:]
    return (family_date(date_text), family_place(place_text))


def read_family(path):
    people, order, marriages = {}, [], []
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "person":
                key, sex, names = rest.split(" ", 2)
                surname, given1, given2 = ([n.strip() for n in names.split("/")] + ["", ""])[:3]
                current = {"sex": sex, "surname": surname,
                           "given": " ".join(g for g in (given1, given2) if g),
                           "BIRT": (None, ""), "DEAT": (None, "")}
                people[key] = current
                order.append(key)
            elif word in ("born", "died"):
                current["BIRT" if word == "born" else "DEAT"] = event(rest)
            elif word == "marriage":
                husband, _, wife = rest.partition(" + ")
                current = {"husband": None if husband == "-" else husband,
                           "wife": None if wife == "-" else wife,
                           "MARR": (None, ""), "children": []}
                marriages.append(current)
            elif word == "married":
                current["MARR"] = event(rest)
            elif word == "children":
                current["children"] += rest.split()
            else:
                fail("cannot read the sample's line: " + line)
    return people, order, marriages


# --- a GEDCOM file -----------------------------------------------------------------

def gedcom_date(text, gramps_form):
    """A GEDCOM date as (qualifier, day, month, year, second year).

    GRAMPS turns a dual year "1740/41" into a Julian date of the second year
    ("@#DJULIAN@ 11 MAR 1741"); with gramps_form such a date is given back
    with the second year only, first year None, to be compared with that."""
    if text is None:
        return None
    words = text.split()
    qualifier = ""
    if words[0] in ("BEF", "ABT", "AFT"):
        qualifier = words.pop(0)
    julian = False
    if words[0] == "@#DJULIAN@":
        julian = gramps_form
        words.pop(0)
    year_text = words.pop()
    month = words.pop() if words else ""
    day = int(words.pop()) if words else 0
    if words or (month and month not in MONTHS):
        fail("not a date of the forms written: " + text)
    first, _, second = year_text.partition("/")
    year = int(first)
    second_year = None
    if second:
        if len(second) != 2:
            fail("a dual year not in GEDCOM's form: " + text)
        second_year = year + 1
        if (second_year % 100) != int(second):
            fail("the second year is not the next year: " + text)
    if julian:
        return (qualifier, day, month, None, year)
    return (qualifier, day, month, year, second_year)


def read_gedcom(path, gramps_form=False):
    """Individuals and families of a GEDCOM file, by xref."""
    records, current, event_tag = {}, None, None
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if "\r" in text:
        fail(path + ": CR in the line ends")
    for line in text.split("\n"):
        if not line:
            continue
        m = re.match(r"^(\d+) (?:(@[^@]+@) )?(\S+)(?: (.*))?$", line)
        if not m:
            fail("{}: not a GEDCOM line: {!r}".format(path, line))
        level, xref, tag, value = int(m.group(1)), m.group(2), m.group(3), m.group(4)
        if level == 0:
            current = None
            if tag in ("INDI", "FAM"):
                current = {"type": tag, "BIRT": [None, ""], "DEAT": [None, ""],
                           "MARR": [None, ""], "FAMS": [], "FAMC": [], "CHIL": []}
                records[xref] = current
            continue
        if current is None:
            continue
        if level == 1:
            event_tag = tag
            if tag == "NAME":
                current["NAME"] = value
            elif tag == "SEX":
                current["SEX"] = value
            elif tag in ("HUSB", "WIFE"):
                current[tag] = value
            elif tag in ("FAMS", "FAMC", "CHIL"):
                current[tag].append(value)
        elif level == 2 and event_tag in ("BIRT", "DEAT", "MARR"):
            if tag == "DATE":
                current[event_tag][0] = gedcom_date(value, gramps_form)
            elif tag == "PLAC":
                current[event_tag][1] = value
    return records


def person_of(record):
    name = record.get("NAME", "")
    m = re.match(r"^(.*?)\s*/(.*)/$", name)
    given, surname = (m.group(1), m.group(2)) if m else (name, "")
    return {"sex": record.get("SEX", "U"), "surname": surname, "given": given,
            "BIRT": tuple(record["BIRT"]), "DEAT": tuple(record["DEAT"])}


def comparable(expected_event, gramps_form):
    """The form in which GRAMPS gives back an expected event."""
    date, place = expected_event
    if gramps_form and date is not None and date[4] is not None:
        date = (date[0], date[1], date[2], None, date[4])
    return (date, place)


def check_against_sample(label, path, gramps_form):
    people, order, marriages = read_family(os.path.join(SAMPLE, "family.txt"))
    records = read_gedcom(path, gramps_form)
    individuals = {x: r for x, r in records.items() if r["type"] == "INDI"}
    families = {x: r for x, r in records.items() if r["type"] == "FAM"}

    # Every person, identified by everything the export holds about them.
    def key_of(p):
        return (p["surname"], p["given"], p["sex"], p["BIRT"], p["DEAT"])

    expected_people = {}
    for key in order:
        p = dict(people[key])
        p["BIRT"] = comparable(p["BIRT"], gramps_form)
        p["DEAT"] = comparable(p["DEAT"], gramps_form)
        expected_people[key] = key_of(p)
    found_people = {x: key_of(person_of(r)) for x, r in individuals.items()}
    missing = sorted(set(expected_people.values()) - set(found_people.values()), key=str)
    extra = sorted(set(found_people.values()) - set(expected_people.values()), key=str)
    if missing or extra or len(found_people) != len(order):
        fail("{}: the persons differ from the sample\n  missing: {}\n  not in the sample: {}"
             .format(label, "\n    ".join(map(str, missing)), "\n    ".join(map(str, extra))))

    # Every family: husband, wife, marriage, children, by those persons.
    def family_key(husband, wife, marr, children):
        return (husband, wife, marr, tuple(sorted(children, key=str)))

    expected_families = sorted(
        (family_key(expected_people.get(m["husband"]), expected_people.get(m["wife"]),
                    comparable(m["MARR"], gramps_form),
                    [expected_people[c] for c in m["children"]]) for m in marriages), key=str)
    found_families = sorted(
        (family_key(found_people.get(f.get("HUSB")), found_people.get(f.get("WIFE")),
                    tuple(f["MARR"]), [found_people[c] for c in f["CHIL"]])
         for f in families.values()), key=str)
    if expected_families != found_families:
        fail("{}: the families differ from the sample\n  expected: {}\n  found: {}".format(
            label, "\n    ".join(map(str, expected_families)),
            "\n    ".join(map(str, found_families))))

    # The links seen from the persons' side agree with the families.
    for xref, r in individuals.items():
        spouse_in = sorted(x for x, f in families.items() if xref in (f.get("HUSB"), f.get("WIFE")))
        child_in = sorted(x for x, f in families.items() if xref in f["CHIL"])
        if sorted(r["FAMS"]) != spouse_in or sorted(r["FAMC"]) != child_in:
            fail("{}: {} has FAMS {} FAMC {}, the families say {} and {}".format(
                label, xref, r["FAMS"], r["FAMC"], spouse_in, child_in))
    print("{}: {} persons and {} families as in the sample".format(
        label, len(individuals), len(families)))


# --- GRAMPS ----------------------------------------------------------------------

def gramps(home, *arguments):
    env = dict(os.environ, GRAMPSHOME=home, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    result = subprocess.run(["gramps", "-y", "-q"] + list(arguments), env=env,
                            stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=240)
    output = result.stdout + result.stderr
    if result.returncode != 0:
        fail("gramps {} ended with status {}:\n{}".format(
            " ".join(arguments), result.returncode, output))
    return output


def main():
    korvel = sys.argv[1]
    if shutil.which("gramps") is None:
        fail("gramps is not installed (tools/install-test-deps.sh installs it)")
    work = tempfile.mkdtemp(prefix="korvel-gramps-")
    try:
        exported = os.path.join(work, "sample.ged")
        result = subprocess.run([korvel, "export", SAMPLE, exported], capture_output=True,
                                text=True, timeout=60)
        if result.returncode != 0 or result.stderr:
            fail("korvel export: status {}, messages:\n{}".format(result.returncode,
                                                                 result.stderr))
        check_against_sample("KORVEL's GEDCOM", exported, gramps_form=False)

        home = os.path.join(work, "home")
        os.makedirs(home)
        report = gramps(home, "-C", "korvel-sample", "-i", exported)
        if "No errors detected" not in report:
            fail("GRAMPS reported problems on import:\n" + report)
        back = os.path.join(work, "back.ged")
        gramps(home, "-O", "korvel-sample", "-e", back)
        if not os.path.exists(back):
            fail("GRAMPS wrote no GEDCOM file")
        check_against_sample("GRAMPS's GEDCOM", back, gramps_form=True)

        # A damaged copy: a husband past the end of INDIV2.DAT (so that the
        # husband's own marriage no longer names him either), a parents'
        # marriage past the end of MARR2.DAT, a birth place past the end of
        # NAME2.DAT.  KORVEL warns four times and leaves those links out;
        # GRAMPS must find nothing wrong with the rest.
        damaged = os.path.join(work, "damaged")
        shutil.copytree(SAMPLE, damaged)
        with open(os.path.join(damaged, "MARR2.DAT"), "r+b") as f:
            f.seek(28 * 1)  # MRIN 1, husbandRin
            f.write((999).to_bytes(2, "little"))
        with open(os.path.join(damaged, "INDIV2.DAT"), "r+b") as f:
            f.seek(92 * 5 + 78)  # RIN 5, parentsMarriage
            f.write((77).to_bytes(2, "little"))
            f.seek(92 * 2 + 15)  # RIN 2, birthPlace1
            f.write((5000).to_bytes(2, "little"))
        damaged_ged = os.path.join(work, "damaged.ged")
        result = subprocess.run([korvel, "export", damaged, damaged_ged], capture_output=True,
                                text=True, timeout=60)
        warnings = result.stderr.splitlines()
        if result.returncode != 0 or len(warnings) != 4 or \
                not all(w.startswith("korvel: warning: ") for w in warnings):
            fail("korvel export of the damaged copy: status {}, messages:\n{}".format(
                result.returncode, result.stderr))
        report = gramps(home, "-C", "korvel-damaged", "-i", damaged_ged)
        if "No errors detected" not in report:
            fail("GRAMPS reported problems on importing the damaged export:\n" + report)
        records = read_gedcom(damaged_ged)
        if sum(r["type"] == "INDI" for r in records.values()) != 37:
            fail("the damaged export does not hold all 37 persons")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
