"""GRAMPS's example tree, exported to GEDCOM by GRAMPS and imported by
KORVEL: the index that korvel builds for a person with a deep pedigree holds
the same ancestors under the same Ahnentafel numbers as GRAMPS's own
Ahnentafel report for that person and number of generations, apart from the
links that the import summary reports as not used (non-birth parents).

GRAMPS runs from its command line with a GRAMPSHOME and HOME of its own in
a temporary directory, so the machine's own GRAMPS setup is never touched.
Its ids are @I0000@, @I0001@ ...: one is numbered 0, so the import numbers
the individuals in the order of the file, and RIN r is the r-th INDI."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pafdb  # noqa: E402

# Justin Matthew Weaver, whose pedigree runs 23 generations deep; Sarah
# Suzanne Warner, whose pedigree reaches a person linked to parents by a
# custom (non-birth) relationship.
CASES = [("I1078", 23), ("I0001", 23)]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def example_tree():
    for pattern in ("/usr/share/doc/gramps/example/gramps/example.gramps",
                    "/usr/share/doc/gramps/example/gramps/example.gramps.gz",
                    "/usr/share/gramps/example/gramps/example.gramps",
                    "/usr/share/doc/gramps*/**/example.gramps*"):
        found = sorted(glob.glob(pattern, recursive=True))
        if found:
            return found[0]
    fail("GRAMPS's example.gramps was not found (is the Debian package gramps installed?)")


def gramps(env, *args):
    result = subprocess.run(["gramps", "-y", *args], env=env, capture_output=True, timeout=240)
    if result.returncode != 0:
        fail("gramps {} ended with {}:\n{}".format(" ".join(args), result.returncode,
                                                   result.stderr.decode(errors="replace")))


def gedcom_individuals(path):
    """The INDI ids in file order, and the ids whose FAMC link is not a
    birth link (PEDI, _FREL or _MREL other than birth)."""
    order = []
    non_birth = set()
    current = None
    in_famc = False
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            parts = line.rstrip("\r\n").split(" ", 2)
            if parts[0] == "0":
                current = parts[1].strip("@") if len(parts) > 2 and parts[2] == "INDI" else None
                if current:
                    order.append(current)
                continue
            if current is None:
                continue
            if parts[0] == "1":
                in_famc = parts[1] == "FAMC"
            elif parts[0] == "2" and in_famc and parts[1] in ("PEDI", "_FREL", "_MREL"):
                if len(parts) > 2 and parts[2].strip().lower() not in ("birth", ""):
                    non_birth.add(current)
    return order, non_birth


def gramps_ahnentafel(env, work, pid, generations):
    """(number, id) pairs of GRAMPS's Ahnentafel report."""
    out = os.path.join(work, "ahnentafel-{}.txt".format(pid))
    gramps(env, "-O", "example", "-a", "report", "-p",
           "name=ancestor_report,pid={},maxgen={},off=txt,of={},inc_id=1,living_people=99"
           .format(pid, generations, out))
    with open(out, encoding="utf-8") as f:
        text = f.read()
    # Each entry begins a line with its number; the id in brackets follows
    # the name (which may hold brackets of its own and run onto the next
    # line).
    entries = re.findall(r"^(\d+)\.\s+.*?\((I\d+)\)", text, re.M | re.S)
    if not entries:
        fail("no entries in GRAMPS's report:\n" + text[:2000])
    return {(int(n), pid_) for n, pid_ in entries}


def main():
    korvel = sys.argv[1]
    if shutil.which("gramps") is None:
        fail("gramps is not installed (tools/install-test-deps.sh installs it)")
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, GRAMPSHOME=home, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        gramps(env, "-C", "example", "-i", example_tree())
        ged = os.path.join(work, "example.ged")
        gramps(env, "-O", "example", "-e", ged)

        data = os.path.join(work, "data")
        result = subprocess.run([korvel, "import", ged, data], capture_output=True, timeout=60)
        summary = (result.stdout + result.stderr).decode(errors="replace")
        if result.returncode != 0:
            fail("korvel import failed:\n" + summary)
        if "order of the file" not in summary:
            fail("GRAMPS's ids include I0000, so RINs should follow the file:\n" + summary)

        order, non_birth = gedcom_individuals(ged)
        reported = re.search(r"(\d+) non-birth parent links", summary)
        if not non_birth or not reported or int(reported.group(1)) != len(non_birth):
            fail("the summary should count the {} non-birth parent links {}:\n{}".format(
                len(non_birth), sorted(non_birth), summary))

        explained = 0
        for pid, generations in CASES:
            expected = gramps_ahnentafel(env, work, pid, generations)
            index = pafdb.build_index(korvel, data, order.index(pid) + 1, generations)
            got = {(n, order[rin - 1]) for n, rin in index}
            if len(got) != len(index):
                fail("the index of {} holds an entry twice".format(pid))
            extra = got - expected
            if extra:
                fail("KORVEL's index of {} holds entries that GRAMPS's report lacks: {}".format(
                    pid, sorted(extra)[:20]))
            # An entry that GRAMPS has and KORVEL lacks is explained when a
            # person on its line (a lower number that it descends from) is
            # linked to parents by a non-birth link.
            by_number = dict(expected)
            for n, ancestor in sorted(expected - got):
                line = n // 2
                while line >= 1 and by_number.get(line) not in non_birth:
                    line //= 2
                if line < 1:
                    fail("GRAMPS's entry {} ({}) for {} is not in KORVEL's index, and no "
                         "reported link explains it".format(n, ancestor, pid))
                explained += 1
            if len(got) < 100:
                fail("the pedigree of {} should be deep: only {} entries".format(pid, len(got)))
            print("{}: {} entries agree, {} left out by reported links".format(
                pid, len(got), len(expected - got)))
    print("ok")


if __name__ == "__main__":
    main()
