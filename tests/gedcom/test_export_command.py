"""The real binary's command line: --help and --version on standard output
with status 0; a wrong command line gives one line of error and the usage on
standard error with status 2; `korvel export` writes the same file to a
named file and to standard output, warns about a damaged record on
standard error and still writes the rest, and writes nothing with status 1
when there is no database.

Run as: python3 test_export_command.py KORVEL [KORVEL_MKDB]"""

import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))
USAGE_START = "usage: korvel\n"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(korvel, *arguments):
    r = subprocess.run([korvel] + list(arguments), stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=60)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def main():
    korvel = sys.argv[1]
    for options in (["--help"], ["-h"], ["--version"]):
        status, out, err = run(korvel, *options)
        if status != 0 or not out or err:
            fail("{}: status {}, output {!r}, messages {!r}".format(options, status, out, err))
    if b"export DATADIR [FILE]" not in run(korvel, "--help")[1]:
        fail("--help does not show the export command")

    for arguments in (["--bogus"], ["export"], ["export", "a", "b", "c"], ["import", "x"],
                      ["nonsense"]):
        status, out, err = run(korvel, *arguments)
        first, _, rest = err.partition("\n")
        if status != 2 or out or not first.startswith("korvel: ") or \
                not rest.startswith(USAGE_START):
            fail("{}: status {}, output {!r}, messages {!r}".format(arguments, status, out, err))

    work = tempfile.mkdtemp(prefix="korvel-export-")
    try:
        named = os.path.join(work, "sample.ged")
        status, out, err = run(korvel, "export", SAMPLE, named)
        if status != 0 or out or err:
            fail("export to a file: status {}, {!r}, {!r}".format(status, out, err))
        with open(named, "rb") as f:
            written = f.read()
        for arguments in (["export", SAMPLE], ["export", SAMPLE, "-"]):
            status, out, err = run(korvel, *arguments)
            if status != 0 or out != written or err:
                fail("{}: status {}, not the same bytes as the named file".format(arguments, status))
        if not written.startswith(b"0 HEAD\n1 SOUR KORVEL\n") or not written.endswith(b"0 TRLR\n"):
            fail("not a GEDCOM file: " + repr(written[:40]))

        # A marriage whose husband RIN points past the end of INDIV2.DAT.
        damaged = os.path.join(work, "damaged")
        shutil.copytree(SAMPLE, damaged)
        with open(os.path.join(damaged, "MARR2.DAT"), "r+b") as f:
            f.seek(28 * 2)  # MRIN 2, husbandRin
            f.write((999).to_bytes(2, "little"))
        status, out, err = run(korvel, "export", damaged)
        if status != 0 or "MARR2.DAT MRIN 2: the husband RIN 999" not in err:
            fail("damaged export: status {}, messages {!r}".format(status, err))
        if out.count(b" INDI\n") != written.count(b" INDI\n") or \
                out.count(b" FAM\n") != written.count(b" FAM\n"):
            fail("the damaged export does not hold every other record")

        # A file that cannot be written whole (the file-size limit, a full
        # disk): status 1, the cause, and no GEDCOM file cut short left
        # behind; a device named as FILE stays where it is.
        cut = os.path.join(work, "cut.ged")
        r = subprocess.run([korvel, "export", SAMPLE, cut], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60,
                           preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE,
                                                                 (2000, 2000)))
        err = r.stderr.decode("utf-8", "replace")
        if r.returncode != 1 or "File too large" not in err or os.path.exists(cut):
            fail("export beyond the size limit: status {}, {!r}, file left: {}".format(
                r.returncode, err, os.path.exists(cut)))
        if os.path.exists("/dev/full") and stat.S_ISCHR(os.stat("/dev/full").st_mode):
            status, out, err = run(korvel, "export", SAMPLE, "/dev/full")
            if status != 1 or "No space left on device" not in err or \
                    not stat.S_ISCHR(os.stat("/dev/full").st_mode):
                fail("export to /dev/full: status {}, {!r}".format(status, err))

        # FILE that is a file of the database exported is refused.
        copy = os.path.join(work, "copy")
        shutil.copytree(SAMPLE, copy)
        target = os.path.join(copy, "INDIV2.DAT")
        with open(target, "rb") as f:
            before = f.read()
        status, out, err = run(korvel, "export", copy, target)
        with open(target, "rb") as f:
            if status != 1 or "is a file of the database exported" not in err or f.read() != before:
                fail("export onto INDIV2.DAT: status {}, {!r}".format(status, err))
        # ... also under another case of its name, not there yet: written, it
        # would be read in place of the database's own INDIV2.DAT.
        target = os.path.join(copy, "indiv2.dat")
        status, out, err = run(korvel, "export", copy, target)
        if status != 1 or "is a file of the database exported" not in err or \
                sorted(os.listdir(copy)) != sorted(os.listdir(SAMPLE)):
            fail("export onto indiv2.dat beside INDIV2.DAT: status {}, {!r}, files {}".format(
                status, err, sorted(os.listdir(copy))))

        # A database file that cannot be read (here the process's own memory
        # at offset 0, which Linux answers with an I/O error): the cause, not
        # "missing or empty".
        if os.path.exists("/proc/self/mem"):
            broken = os.path.join(work, "broken")
            os.makedirs(broken)
            os.symlink("/proc/self/mem", os.path.join(broken, "INDIV2.DAT"))
            status, out, err = run(korvel, "export", broken)
            if status != 1 or "missing or empty" in err or "error" not in err.lower():
                fail("unreadable INDIV2.DAT: status {}, {!r}".format(status, err))

        # No database: status 1, a message, and no file.
        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        target = os.path.join(work, "none.ged")
        status, out, err = run(korvel, "export", empty, target)
        if status != 1 or not err.startswith("korvel: ") or os.path.exists(target):
            fail("export without a database: status {}, {!r}".format(status, err))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
