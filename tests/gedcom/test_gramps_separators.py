"""Pieces that hold GEDCOM's separators ("Anne/Marie", "Washington, DC"),
exported by KORVEL, read by a real GRAMPS (a GRAMPSHOME of its own), which
must report no errors and store the same given names, surnames and place
pieces (read from GRAMPS's own XML export, which holds its fields as they
are); GRAMPS's GEDCOM export of the tree, imported by KORVEL, must give back
every piece, but for the one change that GRAMPS's GEDCOM export makes itself
(a "/" in a surname written as "?").

Run as: python3 test_gramps_separators.py KORVEL [KORVEL_MKDB]"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pafdb  # noqa: E402
import separators  # noqa: E402
from separators import fail  # noqa: E402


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


def gramps_fields(path):
    """The names (given names, surname) and place titles that GRAMPS holds,
    from its XML export."""
    with gzip.open(path) as f:
        root = ElementTree.parse(f).getroot()

    def local(element):
        return element.tag.rsplit("}", 1)[-1]

    def text_of(element, tag):
        for child in element:
            if local(child) == tag:
                return child.text or ""
        return ""
    names = {(text_of(e, "first"), text_of(e, "surname")) for e in root.iter() if local(e) == "name"}
    places = {e.text for e in root.iter() if local(e) == "ptitle"}
    return names, places


def main():
    korvel = sys.argv[1]
    if shutil.which("gramps") is None:
        fail("gramps is not installed (tools/install-test-deps.sh installs it)")
    work = tempfile.mkdtemp(prefix="korvel-gramps-separators-")
    try:
        source = separators.make_database(korvel, work)
        exported = os.path.join(work, "export.ged")
        separators.export(korvel, source, exported)

        home = os.path.join(work, "home")
        os.makedirs(home)
        report = gramps(home, "-C", "separators", "-i", exported)
        if "No errors detected" not in report:
            fail("GRAMPS reported problems on import:\n" + report)
        xml = os.path.join(work, "gramps.gramps")
        gramps(home, "-O", "separators", "-e", xml)
        back = os.path.join(work, "gramps.ged")
        gramps(home, "-O", "separators", "-e", back)

        # GRAMPS's fields: the given names and surnames as stored, "/" and
        # all; its places (one title each) with the look-alike comma inside
        # a piece, so that every piece keeps its position.
        def title_of(pieces):
            return ", ".join(p.replace(",", separators.PLACE_COMMA) for p in pieces).rstrip(", ")
        expected_names = {(" ".join(g for g in (given1, given2) if g), surname)
                          for surname, given1, given2, _, _ in separators.PEOPLE}
        expected_places = {title_of(p) for person in separators.PEOPLE for p in person[3:]
                           if any(p)} | {title_of(separators.MARRIAGE_PLACE)}
        names, places = gramps_fields(xml)
        if names != expected_names or places != expected_places:
            fail("GRAMPS holds\n  {}\n  {}\nexpected\n  {}\n  {}".format(
                sorted(names), sorted(places), sorted(expected_names), sorted(expected_places)))

        # And GRAMPS's GEDCOM back into PAF 2: every piece as it was, but for
        # GRAMPS's "?" for the "/" of a surname.
        imported = os.path.join(work, "back")
        result = subprocess.run([korvel, "import", back, imported], capture_output=True,
                                timeout=60)
        if result.returncode != 0:
            fail("korvel import of GRAMPS's export: " + result.stderr.decode(errors="replace"))
        db = pafdb.Database(imported)
        expected = {(p[0].replace("/", "?"),) + p[1:] for p in separators.PEOPLE}
        if separators.people_of(db) != expected:
            fail("GRAMPS's export came back as\n  {}\nexpected\n  {}".format(
                sorted(separators.people_of(db)), sorted(expected)))
        places = {tuple(db.marriage(m)["place"]) for m in range(1, db.marriage_count() + 1)}
        if places != {separators.MARRIAGE_PLACE}:
            fail("the marriage place came back as {}".format(places))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
