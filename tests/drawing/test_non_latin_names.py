"""Names and places of a UTF-8 GEDCOM file in Greek, Cyrillic, Polish,
Czech, Hungarian, Chinese and Hebrew reach `korvel pedigree`'s pictures as
the file wrote them (surnames in the capitals of their own script): the
SVG's text elements hold them exactly, the PDF's pdftotext gives back those
that DejaVu Sans draws (Greek, Cyrillic and the Latin letters; Chinese needs
a font that a Debian machine need not have, so there only the SVG is read),
and the PNG and the fan chart are made.  The text charts of the same file
stay what the dialogue's report files hold: `korvel ahnentafel` of the file
equals, byte for byte, the chart of the database `korvel import` makes of it.

Run as: python3 test_non_latin_names.py KORVEL [KORVEL_MKDB]"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

SVG = "{http://www.w3.org/2000/svg}"

GEDCOM = """0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Γεώργιος /Παπαδόπουλος/
1 SEX M
1 BIRT
2 DATE 3 MAR 1950
2 PLAC Θεσσαλονίκη, Ελλάδα
1 FAMC @F1@
0 @I2@ INDI
1 NAME Иван /Иванов/
1 SEX M
1 BIRT
2 PLAC Москва, Россия
1 FAMS @F1@
1 FAMC @F2@
0 @I3@ INDI
1 NAME Małgorzata /Wójcik/
1 SEX F
1 BIRT
2 PLAC Łódź, Polska
1 FAMS @F1@
1 FAMC @F3@
0 @I4@ INDI
1 NAME Karel /Čapek/
1 SEX M
1 DEAT
2 PLAC Praha
1 FAMS @F2@
0 @I5@ INDI
1 NAME Erzsébet /Erdős/
1 SEX F
1 BIRT
2 PLAC Győr
1 FAMS @F2@
0 @I6@ INDI
1 NAME 伟 /王/
1 SEX M
1 BIRT
2 PLAC 北京
1 FAMS @F3@
0 @I7@ INDI
1 NAME שרה /כהן/
1 SEX F
1 BIRT
2 PLAC ירושלים
1 FAMS @F3@
0 @F1@ FAM
1 HUSB @I2@
1 WIFE @I3@
1 CHIL @I1@
0 @F2@ FAM
1 HUSB @I4@
1 WIFE @I5@
1 CHIL @I2@
0 @F3@ FAM
1 HUSB @I6@
1 WIFE @I7@
1 CHIL @I3@
0 TRLR
"""

# Each box's texts, by Ahnentafel number; those DejaVu Sans has every
# letter of are looked for in the PDF too.
BOXES = {
    1: ("ΠΑΠΑΔΟΠΟΥΛΟΣ, Γεώργιος", "b: 3 Mar 1950 Θεσσαλονίκη, Ελλάδα", True),
    2: ("ИВАНОВ, Иван", "b: Москва, Россия", True),
    3: ("WÓJCIK, Małgorzata", "b: Łódź, Polska", True),
    4: ("ČAPEK, Karel", "d: Praha", True),
    5: ("ERDŐS, Erzsébet", "b: Győr", True),
    6: ("王, 伟", "b: 北京", False),
    7: ("כהן, שרה", "b: ירושלים", False),
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(korvel, *arguments):
    r = subprocess.run([korvel] + list(arguments), stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=120)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def svg_texts(data):
    root = ET.fromstring(data)
    return ["".join(t.itertext()) for t in root.iter(SVG + "text")]


def test_svg_holds_the_files_letters(korvel, work, ged):
    status, data, err = run(korvel, "pedigree", ged, "@I1@", "--generations", "3", "--format",
                            "svg", "--output", "-")
    check(status == 0, "svg failed: " + err)
    texts = svg_texts(data)
    for number, (name, event, _) in BOXES.items():
        check(name in texts, "no text element holds {!r} (no. {}): {}".format(name, number, texts))
        check(event in texts, "no text element holds {!r}: {}".format(event, texts))
    check("Pedigree chart of ΠΑΠΑΔΟΠΟΥΛΟΣ, Γεώργιος" in texts, "the title: {}".format(texts[:2]))


def test_pdf_gives_them_back(korvel, work, ged):
    out = os.path.join(work, "chart.pdf")
    status, _, err = run(korvel, "pedigree", ged, "@I1@", "--generations", "3", "--output", out)
    check(status == 0, "pdf failed: " + err)
    text = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", out, "-"], capture_output=True,
                          check=True).stdout.decode("utf-8")
    lines = [line.strip() for line in text.splitlines()]
    for name, event, in_font in BOXES.values():
        if in_font:
            check(name in lines and event in lines,
                  "pdftotext lacks {!r} or {!r}:\n{}".format(name, event, text))


def test_png_and_fan_are_drawn(korvel, work, ged):
    status, data, err = run(korvel, "pedigree", ged, "@I1@", "--format", "png", "--output", "-")
    check(status == 0, "png failed: " + err)
    picture = pictures.read_png(data)
    check(picture.width > 100 and picture.height > 100, "a png of {}x{}".format(picture.width,
                                                                                picture.height))
    status, data, err = run(korvel, "pedigree", ged, "@I1@", "--fan", "--format", "svg",
                            "--output", "-")
    check(status == 0, "fan failed: " + err)
    texts = svg_texts(data)
    for name, _, _ in BOXES.values():
        check(name in texts, "the fan chart holds no {!r}: {}".format(name, texts))


def test_text_charts_are_the_report_files(korvel, work, ged):
    database = os.path.join(work, "db")
    status, _, err = run(korvel, "import", ged, database)
    check(status == 0, "import failed: " + err)
    for encoding in ("cp437", "utf-8"):
        from_file = run(korvel, "ahnentafel", ged, "@I1@", "--encoding", encoding)
        from_database = run(korvel, "ahnentafel", database, "1", "--encoding", encoding)
        check(from_file[0] == 0 and from_database[0] == 0, from_file[2] + from_database[2])
        check(from_file[1] == from_database[1],
              "ahnentafel --encoding {} of the file and of its import differ:\n{}\n{}".format(
                  encoding, from_file[1], from_database[1]))
    # The report's letters are code page 437's: the nearest, or "?", and
    # capitals only where code page 437 has them.
    chart = run(korvel, "ahnentafel", ged, "@I1@")[1].decode("utf-8")
    check("WóJCIK, Malgorzata (3) b: Lódz, Polska" in chart, chart)
    status, out, err = run(korvel, "descent", ged, "@I4@", "@I1@")
    check(status == 0 and "Karel  CAPEK is the grandfather of" in out.decode("utf-8"),
          err + out.decode("utf-8"))


def main():
    korvel = os.path.abspath(sys.argv[1])
    failed = 0
    for test in (test_svg_holds_the_files_letters, test_pdf_gives_them_back,
                 test_png_and_fan_are_drawn, test_text_charts_are_the_report_files):
        work = tempfile.mkdtemp(prefix="korvel-scripts-")
        try:
            ged = os.path.join(work, "tree.ged")
            with open(ged, "w", encoding="utf-8") as f:
                f.write(GEDCOM)
            test(korvel, work, ged)
            print("PASS", test.__name__)
        except Failure as e:
            failed += 1
            print("FAIL", test.__name__ + ":", e)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("{} passed, {} failed".format(4 - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
