"""`korvel import [--force] FILE DATADIR` as a command: standard input for
"-", the exit statuses, the summary and errors on standard error (nothing on
standard output), the refusal to replace a database without --force, and
nothing written for a bad file."""

import os
import resource
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pafdb  # noqa: E402

GOOD = (b"0 HEAD\r\n1 CHAR ANSEL\r\n"
        b"0 @I1@ INDI\r\n1 NAME Ren\xe2e /M\xe8uller/\r\n1 SEX M\r\n1 FAMC @F1@\r\n"
        b"0 @I2@ INDI\r\n1 NAME Anna Maria Luisa /Weber/\r\n1 SEX F\r\n1 FAMS @F1@\r\n"
        b"1 BIRT\r\n2 DATE FROM 1850 TO 1851\r\n"
        b"0 @F1@ FAM\r\n1 WIFE @I2@\r\n1 CHIL @I1@\r\n0 TRLR\r\n")
BAD = b"0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n2 GIVN A\n4 SURN B\n0 TRLR\n"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def korvel(binary, *args, stdin=b"", file_size_limit=None):
    def limit():
        if file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
    return subprocess.run([binary, "import", *args], input=stdin, capture_output=True, timeout=60,
                          preexec_fn=limit)


def many_people(count):
    lines = [b"0 HEAD", b"1 CHAR UTF-8"]
    for i in range(1, count + 1):
        lines += [b"0 @I%d@ INDI" % i, b"1 NAME Person%d /Many/" % i]
    return b"\r\n".join(lines + [b"0 TRLR", b""])


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        data = os.path.join(work, "data")
        run = korvel(binary, "-", data, stdin=GOOD)
        err = run.stderr.decode("utf-8", "replace")
        if run.returncode != 0 or run.stdout:
            fail("import from standard input: status {}, stdout {!r}\n{}".format(
                run.returncode, run.stdout, err))
        for words in ("imported 2 individuals and 1 marriage from standard input (ANSEL)",
                      "1 given names after the second", "1 date ranges and periods"):
            if words not in err:
                fail("the summary should say {!r}:\n{}".format(words, err))
        db = pafdb.Database(data)
        ann, rene = db.person(2), db.person(1)
        # ANSEL's diaeresis and acute come before their letters.
        if (rene["surname"], rene["given1"]) != ("M\u00fcller", "Ren\u00e9"):
            fail("ANSEL names read as {}".format(rene))
        if ann["given2"] != "Maria" or rene["parentsMarriage"] != 1 or db.marriage(1)["wife"] != 2:
            fail("fields read as {} {} {}".format(ann, rene, db.marriage(1)))

        # An existing database: refused without --force, files untouched.
        before = {name: pafdb.read_bytes(data, name) for name in ("indiv2.dat", "name2.dat")}
        run = korvel(binary, "-", data, stdin=GOOD.replace(b"Weber", b"Fischer"))
        if run.returncode != 1 or b"--force" not in run.stderr:
            fail("a second import should be refused: {} {}".format(run.returncode, run.stderr))
        if {name: pafdb.read_bytes(data, name) for name in before} != before:
            fail("the refused import changed the database")
        run = korvel(binary, "--force", "-", data, stdin=GOOD.replace(b"Weber", b"Fischer"))
        if run.returncode != 0 or pafdb.Database(data).person(2)["surname"] != "Fischer":
            fail("--force should replace the database: {}".format(run.stderr))

        # A bad file: status 1, the line named, nothing written.
        bad = os.path.join(work, "bad.ged")
        with open(bad, "wb") as f:
            f.write(BAD)
        fresh = os.path.join(work, "fresh")
        run = korvel(binary, bad, fresh)
        if run.returncode != 1 or b"line 5: level 4 follows level 2" not in run.stderr:
            fail("a bad file should fail naming its line: {} {}".format(run.returncode, run.stderr))
        if os.path.exists(fresh):
            fail("a bad file should leave no directory behind")
        run = korvel(binary, "--force", bad, data)
        if run.returncode != 1 or sorted(os.listdir(data)) != ["indiv2.dat", "marr2.dat", "name2.dat"]:
            fail("a bad file with --force should leave the database as it was: {}".format(
                sorted(os.listdir(data))))
        if pafdb.Database(data).person(2)["surname"] != "Fischer":
            fail("a bad file with --force changed the database")
        # A write beyond `ulimit -f` (100 people make an INDIV2.DAT of 9,292
        # bytes): a failure with its cause, the database as it was, no file
        # left behind, over an old database and in a new directory alike.
        before = {name: pafdb.read_bytes(data, name) for name in os.listdir(data)}
        run = korvel(binary, "--force", "-", data, stdin=many_people(100), file_size_limit=4096)
        err = run.stderr.decode("utf-8", "replace")
        if run.returncode != 1 or "File too large" not in err or \
                "holds the database that was there, unchanged" not in err:
            fail("a write beyond the file size limit: status {}\n{}".format(run.returncode, err))
        if {name: pafdb.read_bytes(data, name) for name in os.listdir(data)} != before:
            fail("a write beyond the file size limit changed the database: {}".format(
                sorted(os.listdir(data))))
        run = korvel(binary, "-", fresh, stdin=many_people(100), file_size_limit=4096)
        err = run.stderr.decode("utf-8", "replace")
        if run.returncode != 1 or "holds no database" not in err or os.path.exists(fresh):
            fail("a write beyond the file size limit in a new directory: status {}, {}\n{}".format(
                run.returncode, os.path.exists(fresh) and os.listdir(fresh), err))

        # A FILE that is not there, or cannot be read: one line that names
        # it once and gives the system's cause.
        missing = os.path.join(work, "missing.ged")
        folder = os.path.join(work, "folder.ged")
        os.mkdir(folder)
        for path, cause in ((missing, "cannot open {}: No such file or directory"),
                            (folder, "cannot read {}: Is a directory")):
            run = korvel(binary, path, fresh)
            err = run.stderr.decode("utf-8", "replace")
            if run.returncode != 1 or err.count("\n") != 1 or cause.format(path) not in err or \
                    err.count(path) != 1 or os.path.exists(fresh):
                fail("FILE {}: status {}, {!r}".format(path, run.returncode, err))
    print("ok")


if __name__ == "__main__":
    main()
