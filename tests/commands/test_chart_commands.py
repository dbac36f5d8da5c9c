"""`korvel ahnentafel` and `korvel descent` against the dialogue's report
files, on the sample and on the sample's own GEDCOM export.

- ahnentafel SOURCE RIN --generations N --encoding cp437 gives exactly the
  AHNENTAF.TXT that the dialogue writes for base RIN and N generations (every
  person of the sample as base, several numbers of generations); without
  --encoding it gives the UTF-8 report file (KORVEL_REPORT_ENCODING=utf-8)
  with LF line ends; --generations left out is 10.
- descent SOURCE A D --title T --encoding cp437 gives exactly the DESCDAT.TXT
  that the dialogue writes for the line from A down to D over a new index of
  D with 53 generations, for every ancestor A of every person D of the
  sample; the sample's cousins who married give two lines to the same
  ancestors, and the dialogue's is the one the command draws.
- The same on the deep synthetic database (ancestors reached along
  thousands of lines), for a choice of ancestors.
- A GEDCOM SOURCE (a file, or "-" for standard input) gives the same charts.
- The data directory is left exactly as it was: no index, no report file.

Run as: python3 test_chart_commands.py KORVEL [KORVEL_MKDB]"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "gedcom"))
import pafdb  # noqa: E402

SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))
TITLE = "The Harrows of Dover"
# A title with letters outside ASCII, as typed at the title question (UTF-8
# in the terminal, code page 437 in the report).
ACCENTED_TITLE = "Ligne de Hélène"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def command(korvel, *arguments, stdin=None):
    r = subprocess.run([korvel] + list(arguments), input=stdin, capture_output=True, timeout=60)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def chart(korvel, *arguments, stdin=None):
    status, out, err = command(korvel, *arguments, stdin=stdin)
    if status != 0 or err:
        fail("{}: status {}, messages {!r}".format(arguments, status, err))
    return out


def copy_sample(work):
    data = os.path.join(work, "data")
    os.mkdir(data)
    for name in ("INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"):
        shutil.copy(os.path.join(SAMPLE, name), data)
    return data


def directory_state(path):
    return sorted((e, os.stat(os.path.join(path, e)).st_mtime_ns) for e in os.listdir(path))


def utf8_report(korvel, data, rin, generations):
    """The dialogue's AHNENTAF.TXT in UTF-8 (KORVEL_REPORT_ENCODING)."""
    for entry in os.listdir(data):
        if entry.lower() in ("korvel.idx", "ahnentaf.txt"):
            os.remove(os.path.join(data, entry))
    answers = "{}/\n{}\n{}\nADQK".format(data, rin, generations)
    env = dict(os.environ, KORVEL_REPORT_ENCODING="utf-8")
    subprocess.run([korvel], input=answers.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True, env=env)
    return pafdb.read_bytes(data, "AHNENTAF.TXT")


def descent_report(korvel, data, ancestor, descendant, title):
    """DESCDAT.TXT of the dialogue, the index of the descendant already on
    disk (53 generations)."""
    for entry in os.listdir(data):
        if entry.lower() == "descdat.txt":
            os.remove(os.path.join(data, entry))
    answers = "{}/\nED{}\nY{}\nYD{}\nQK".format(data, ancestor, descendant, title)
    subprocess.run([korvel], input=answers.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    return pafdb.read_bytes(data, "DESCDAT.TXT")


def check_ahnentafel(korvel, data, people):
    before = directory_state(SAMPLE)
    compared = 0
    for rin in range(1, people + 1):
        for generations in (1, 3, 8, 53):
            want = pafdb.ahnentafel_report(korvel, data, rin, generations)
            got = chart(korvel, "ahnentafel", SAMPLE, str(rin), "--generations", str(generations),
                        "--encoding", "cp437")
            if got != want:
                fail("ahnentafel of RIN {}, {} generations: not the report file's bytes\n"
                     "want {!r}\ngot  {!r}".format(rin, generations, want[:300], got[:300]))
            compared += 1
    # The default: UTF-8 with LF, 10 generations.
    want = utf8_report(korvel, data, 1, 10).replace(b"\r\n", b"\n")
    got = chart(korvel, "ahnentafel", SAMPLE, "1")
    if got != want:
        fail("ahnentafel in UTF-8: not the UTF-8 report file with LF\nwant {!r}\ngot  {!r}".format(
            want[:400], got[:400]))
    if "Müller".upper().encode() not in got and b"M\xc3\x9cLLER" not in got:
        fail("the UTF-8 chart should show MÜLLER:\n" + got.decode()[:600])
    if directory_state(SAMPLE) != before:
        fail("the command changed the data directory")
    print("ahnentafel: {} charts equal to the report file".format(compared))


def check_descent(korvel, data, people):
    before = directory_state(SAMPLE)
    compared = 0
    both_lines = False
    for descendant in range(1, people + 1):
        index = pafdb.build_index(korvel, data, descendant, 53)
        ancestors = sorted({rin for number, rin in index if number > 1})
        numbers = {}
        for number, rin in index:
            numbers.setdefault(rin, []).append(number)
        for ancestor in ancestors:
            title = ACCENTED_TITLE if (ancestor + descendant) % 7 == 0 else TITLE
            want = descent_report(korvel, data, ancestor, descendant, title)
            got = chart(korvel, "descent", SAMPLE, str(ancestor), str(descendant),
                        "--title", title, "--encoding", "cp437")
            if got != want:
                fail("descent from RIN {} to RIN {}: not the report file's bytes\n"
                     "want {!r}\ngot  {!r}".format(ancestor, descendant, want, got))
            # Two numbers in one generation: the dialogue takes the higher.
            gens = [n.bit_length() for n in numbers[ancestor]]
            both_lines |= gens.count(max(gens)) > 1
            compared += 1
    if not both_lines:
        fail("no ancestor stood twice in one generation: the sample should have cousins who "
             "married")
    # Not an ancestor: a message naming both, status 1, nothing on the output.
    status, out, err = command(korvel, "descent", SAMPLE, "3", "1")
    if status != 1 or out or "RIN 3 (" not in err or "RIN 1 (HARROW, Thomas Edward)" not in err:
        fail("descent from a daughter to her father: status {}, {!r}, {!r}".format(
            status, out, err))
    status, out, err = command(korvel, "descent", SAMPLE, "1", "1")
    if status != 1 or out:
        fail("descent from a person to himself: status {}, {!r}".format(status, out))
    if directory_state(SAMPLE) != before:
        fail("the command changed the data directory")
    print("descent: {} charts equal to the report file".format(compared))


def check_gedcom(korvel, work):
    ged = os.path.join(work, "sample.ged")
    status, _, err = command(korvel, "export", SAMPLE, ged)
    if status != 0:
        fail("export: " + err)
    with open(ged, "rb") as f:
        text = f.read()
    for arguments in (["ahnentafel", "{}", "1", "--generations", "8"],
                      ["ahnentafel", "{}", "@I1@", "--generations", "8"],
                      ["descent", "{}", "18", "1", "--title", TITLE],
                      ["descent", "{}", "@I18@", "@I1@", "--title", TITLE]):
        want = chart(korvel, *[SAMPLE if a == "{}" else a.replace("@I", "").replace("@", "")
                               for a in arguments])
        for source, stdin in ((ged, None), ("-", text)):
            got = chart(korvel, *[source if a == "{}" else a for a in arguments], stdin=stdin)
            if got != want:
                fail("{} from {}: not the chart of the PAF directory".format(arguments, source))
    print("GEDCOM sources: the same charts")


def check_deep(korvel, mkdb, work):
    """The synthetic pedigree of 53 generations where cousins marry again
    and again: ancestors stand in an index of 250,000 entries many times."""
    data = os.path.join(work, "deep")
    subprocess.run([mkdb, "--synthetic", "deep", data], check=True, capture_output=True,
                   timeout=120)
    descendant = 100
    index = pafdb.build_index(korvel, data, descendant, 53)
    if len(index) < 100000:
        fail("the deep database's index of RIN 100 should be large: {}".format(len(index)))
    ancestors = sorted({rin for number, rin in index if number > 1})
    chosen = ancestors[::max(1, len(ancestors) // 12)]
    for ancestor in chosen:
        want = descent_report(korvel, data, ancestor, descendant, TITLE)
        got = chart(korvel, "descent", data, str(ancestor), str(descendant), "--title", TITLE,
                    "--encoding", "cp437")
        if got != want:
            fail("deep database, descent from RIN {}: not the report file's bytes".format(
                ancestor))
    print("deep database: {} descent charts equal to the report file".format(len(chosen)))


def main():
    korvel = sys.argv[1]
    work = tempfile.mkdtemp(prefix="korvel-charts-")
    try:
        data = copy_sample(work)
        people = pafdb.Database(data).highest_rin
        if people < 30:
            fail("the sample should hold its 37 people, not {}".format(people))
        check_ahnentafel(korvel, data, people)
        check_descent(korvel, data, people)
        check_gedcom(korvel, work)
        if len(sys.argv) > 2:
            check_deep(korvel, sys.argv[2], work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
