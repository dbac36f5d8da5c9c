"""The chart commands on GRAMPS's example tree, exported to GEDCOM by a real
GRAMPS: `korvel ahnentafel` and `korvel descent` read the GEDCOM file
itself, and give exactly the report files that the dialogue writes over the
database that `korvel import` makes of the same file.  People are named by
their GEDCOM ids (@I1078@), as GRAMPS shows them, and by name.

GRAMPS runs with a GRAMPSHOME and HOME of its own in a temporary directory.

Run as: python3 test_gramps_charts.py KORVEL [KORVEL_MKDB]"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gedcom"))
import pafdb  # noqa: E402
import test_gramps_ahnentafel as grampstree  # noqa: E402

# Justin Matthew Weaver (a pedigree 23 generations deep) and Sarah Suzanne
# Warner.
PEOPLE = ["I1078", "I0001"]
TITLE = "GRAMPS example"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def chart(korvel, *arguments):
    r = subprocess.run([korvel] + list(arguments), capture_output=True, timeout=60)
    if r.returncode != 0:
        fail("{}: status {}: {}".format(arguments, r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout


def descent_report(korvel, data, ancestor, descendant):
    for entry in os.listdir(data):
        if entry.lower() == "descdat.txt":
            os.remove(os.path.join(data, entry))
    answers = "{}/\nED{}\nY{}\nYD{}\nQK".format(data, ancestor, descendant, TITLE)
    subprocess.run([korvel], input=answers.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    return pafdb.read_bytes(data, "DESCDAT.TXT")


def main():
    korvel = sys.argv[1]
    if shutil.which("gramps") is None:
        fail("gramps is not installed (tools/install-test-deps.sh installs it)")
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, GRAMPSHOME=home, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        grampstree.gramps(env, "-C", "example", "-i", grampstree.example_tree())
        ged = os.path.join(work, "example.ged")
        grampstree.gramps(env, "-O", "example", "-e", ged)
        data = os.path.join(work, "data")
        subprocess.run([korvel, "import", ged, data], capture_output=True, timeout=60, check=True)
        order, _ = grampstree.gedcom_individuals(ged)
        before = os.path.getmtime(ged), sorted(os.listdir(work))

        descents = 0
        for pid in PEOPLE:
            rin = order.index(pid) + 1
            for generations in (10, 23):
                want = pafdb.ahnentafel_report(korvel, data, rin, generations)
                got = chart(korvel, "ahnentafel", ged, "@{}@".format(pid), "--generations",
                            str(generations), "--encoding", "cp437")
                if got != want:
                    fail("ahnentafel of @{}@, {} generations: not the report file".format(
                        pid, generations))
            # Ancestors near and far, the deepest among them.
            index = pafdb.build_index(korvel, data, rin, 53)
            by_rin = {}
            for number, ancestor in index:
                by_rin[ancestor] = max(number, by_rin.get(ancestor, 0))
            ancestors = sorted(a for a, n in by_rin.items() if n > 1)
            deepest = max(ancestors, key=lambda a: by_rin[a])
            for ancestor in sorted(set(ancestors[::max(1, len(ancestors) // 10)] + [deepest])):
                want = descent_report(korvel, data, ancestor, rin)
                got = chart(korvel, "descent", ged, "@{}@".format(order[ancestor - 1]),
                            "@{}@".format(pid), "--title", TITLE, "--encoding", "cp437")
                if got != want:
                    fail("descent from @{}@ to @{}@: not the report file\nwant {!r}\ngot  {!r}"
                         .format(order[ancestor - 1], pid, want[:500], got[:500]))
                descents += 1
            print("@{}@: ahnentafel and descent charts equal to the report files".format(pid))

        # A name that gives one person, in UTF-8 as typed.
        by_name = chart(korvel, "ahnentafel", ged, "justin matthew weaver", "--generations", "5")
        by_id = chart(korvel, "ahnentafel", ged, "@I1078@", "--generations", "5")
        if by_name != by_id or b"WEAVER, Justin Matthew" not in by_id:
            fail("the chart of Justin Matthew Weaver by name:\n" + by_name.decode()[:500])
        if (os.path.getmtime(ged), sorted(os.listdir(work))) != before:
            fail("a command wrote beside the GEDCOM file")
        print("{} descent charts compared".format(descents))

        # The examples of `korvel COMMAND --help` that name GRAMPS's ids
        # (tree.ged) work on GRAMPS's own example tree.
        examples = os.path.join(work, "examples")
        os.mkdir(examples)
        shutil.copy(ged, os.path.join(examples, "tree.ged"))
        tried = 0
        for command in ("ahnentafel", "descent", "relationship", "find", "pedigree"):
            text = subprocess.run([korvel, command, "--help"], capture_output=True, text=True,
                                  timeout=60).stdout
            for line in text.splitlines():
                words = line.split()
                if words[:2] != ["korvel", command] or "tree.ged" not in words:
                    continue
                r = subprocess.run(line.strip().replace("korvel", shlex.quote(os.path.abspath(korvel)), 1),
                                   shell=True, cwd=examples, capture_output=True, timeout=60)
                if r.returncode != 0:
                    fail("the example {!r} of korvel {} --help: status {}: {}".format(
                        line.strip(), command, r.returncode, r.stderr.decode(errors="replace")))
                tried += 1
        if tried < 4:
            fail("only {} examples of the commands' help name tree.ged".format(tried))
        print("{} examples of the commands' help run on GRAMPS's example tree".format(tried))
    print("ok")


if __name__ == "__main__":
    main()
