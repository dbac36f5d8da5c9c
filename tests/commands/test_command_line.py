"""The chart commands' command line, as a user meets it: --help of every
command, wrong command lines (status 2, one line of error and the usage),
a PERSON that is no one (status 1) or several people (status 2, the people
listed on standard error), a SOURCE that is not there (status 1), --output
FILE (the same bytes as standard output), and an output that cannot be
written (status 1 and a message, a file that failed not left behind).

Run as: python3 test_command_line.py KORVEL [KORVEL_MKDB]"""

import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def size_limit():
    resource.setrlimit(resource.RLIMIT_FSIZE, (2000, 2000))


def no_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def run(korvel, *arguments, stdout=subprocess.PIPE, preexec=None):
    r = subprocess.run([korvel] + list(arguments), stdin=subprocess.DEVNULL, stdout=stdout,
                       stderr=subprocess.PIPE, timeout=60, preexec_fn=preexec)
    return r.returncode, r.stdout or b"", r.stderr.decode("utf-8", "replace")


def expect(korvel, arguments, status, out=None, err_has=(), err_lacks=(), stdout=subprocess.PIPE,
           preexec=None):
    got_status, got_out, err = run(korvel, *arguments, stdout=stdout, preexec=preexec)
    if got_status != status:
        fail("{}: status {} instead of {}; messages {!r}".format(arguments, got_status, status, err))
    if out is not None and got_out != out:
        fail("{}: output {!r} instead of {!r}".format(arguments, got_out[:200], out[:200]))
    for piece in err_has:
        if piece not in err:
            fail("{}: the messages lack {!r}: {!r}".format(arguments, piece, err))
    for piece in err_lacks:
        if piece in err:
            fail("{}: the messages should not hold {!r}: {!r}".format(arguments, piece, err))
    return got_out, err


def main():
    korvel = sys.argv[1]

    # Help: the whole program's and each command's, on standard output.
    status, out, err = run(korvel, "--help")
    for piece in (b"korvel ahnentafel SOURCE PERSON", b"korvel descent SOURCE ANCESTOR DESCENDANT",
                  b"SOURCE is a PAF 2 data directory", b"@I0044@", b"Exit status"):
        if piece not in out:
            fail("--help lacks {!r}".format(piece))
    for name in ("ahnentafel", "descent"):
        for flag in ("--help", "-h"):
            out, _ = expect(korvel, [name, flag], 0)
            text = out.decode()
            if not text.startswith("usage: korvel " + name) or "Examples:" not in text or \
                    "Exit status" not in text or "PERSON is a RIN" not in text:
                fail("{} {}: {!r}".format(name, flag, text))

    # Wrong command lines: status 2, nothing on the output, the error and
    # the command's usage on standard error.
    for arguments in (["ahnentafel"], ["ahnentafel", SAMPLE], ["ahnentafel", SAMPLE, "1", "2"],
                      ["ahnentafel", SAMPLE, "1", "--generations", "0"],
                      ["ahnentafel", SAMPLE, "1", "--generations", "54"],
                      ["ahnentafel", SAMPLE, "1", "--generations", "99999999999999999999"],
                      ["ahnentafel", SAMPLE, "1", "--generations", "3.5"],
                      ["ahnentafel", SAMPLE, "1", "--generations"],
                      ["ahnentafel", SAMPLE, "1", "--encoding", "latin1"],
                      ["ahnentafel", SAMPLE, "1", "--bogus"],
                      ["ahnentafel", SAMPLE, "1", "--output", ""],
                      ["descent", SAMPLE, "18"], ["descent", SAMPLE, "18", "1", "--title"]):
        _, err = expect(korvel, arguments, 2, out=b"")
        first, _, rest = err.partition("\n")
        if not first.startswith("korvel: ") or not rest.startswith("usage: korvel " + arguments[0]):
            fail("{}: {!r}".format(arguments, err))

    # PERSON: no one is status 1, several people status 2 with the list.
    expect(korvel, ["ahnentafel", SAMPLE, "999"], 1, out=b"", err_has=["no RIN 999"])
    expect(korvel, ["ahnentafel", SAMPLE, "nobody"], 1, out=b"", err_has=["nobody"])
    expect(korvel, ["ahnentafel", SAMPLE, "@I1@"], 1, out=b"", err_has=["PAF 2 database"])
    _, err = expect(korvel, ["ahnentafel", SAMPLE, "harrow"], 2, out=b"",
                    err_has=["'harrow' is ", "people in " + SAMPLE])
    if err.count("\n") < 5 or "HARROW, Thomas Edward" not in err:
        fail("an ambiguous name should list the people it gives: " + err)
    expect(korvel, ["descent", SAMPLE, "richard harrow", "thomas edward harrow"], 0)
    expect(korvel, ["descent", SAMPLE, "18", "harrow"], 2, out=b"")
    # A title takes what a typed line takes: no control characters, 255
    # characters at most.
    plain, _ = expect(korvel, ["descent", SAMPLE, "18", "1", "--title", "A" * 255], 0)
    expect(korvel, ["descent", SAMPLE, "18", "1", "--title", "A\n\t" + "A" * 300], 0, out=plain)
    short, _ = expect(korvel, ["ahnentafel", SAMPLE, "1", "--generations", "3"], 0)
    expect(korvel, ["ahnentafel", SAMPLE, "1", "--generations=003"], 0, out=short)

    # What the user typed comes back in the messages without its control
    # codes: an escape sequence in an argument never reaches the terminal.
    _, err = expect(korvel, ["ahnentafel", SAMPLE, "zz\x1b[31mred\x07"], 1, out=b"",
                    err_has=["zz?[31mred?"])
    _, err = expect(korvel, ["ahnentafel", SAMPLE + "\x1b]0;title\x07", "1"], 1, out=b"")
    if "\x1b" in err or "\x07" in err:
        fail("a control code went to standard error: {!r}".format(err))

    # SOURCE: not there, or no database in it.
    work = tempfile.mkdtemp(prefix="korvel-cmdline-")
    try:
        expect(korvel, ["ahnentafel", os.path.join(work, "none"), "1"], 1, out=b"",
               err_has=["cannot open"])
        expect(korvel, ["ahnentafel", work, "1"], 1, out=b"", err_has=["no PAF 2 database"])
        bad = os.path.join(work, "bad.ged")
        with open(bad, "w") as f:
            f.write("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n")
        expect(korvel, ["ahnentafel", bad, "1"], 1, out=b"", err_has=[bad + ": "])

        # An input without end that is no GEDCOM file: a message about its
        # first line, at once, not a read until memory runs out.
        if os.path.exists("/dev/zero"):
            expect(korvel, ["ahnentafel", "/dev/zero", "1"], 1, out=b"",
                   err_has=["/dev/zero: line 1: "])

        # A database file that is not a regular file (a FIFO without a
        # writer, a link to /dev/zero, a directory) is refused at once.
        for what, make in (("fifo", os.mkfifo), ("zero", lambda p: os.symlink("/dev/zero", p)),
                           ("dir", os.mkdir)):
            odd = os.path.join(work, "odd-" + what)
            os.mkdir(odd)
            make(os.path.join(odd, "INDIV2.DAT"))
            expect(korvel, ["ahnentafel", odd, "1"], 1, out=b"", err_has=["not a regular file"])

        # A database file that cannot be read (the process's own memory at
        # offset 0: an I/O error): the cause in the message.
        if os.path.exists("/proc/self/mem"):
            broken = os.path.join(work, "broken")
            os.mkdir(broken)
            os.symlink("/proc/self/mem", os.path.join(broken, "INDIV2.DAT"))
            expect(korvel, ["ahnentafel", broken, "1"], 1, out=b"",
                   err_has=["cannot read ", "Input/output error"])
            # ... and a GEDCOM SOURCE that cannot be read.
            expect(korvel, ["ahnentafel", "/proc/self/mem", "1"], 1, out=b"",
                   err_has=["cannot read /proc/self/mem: Input/output error"])

        # --output FILE that is a file of the SOURCE (the GEDCOM file, a
        # database file, under another spelling or a link): refused, and the
        # file is left as it was.
        copy = os.path.join(work, "copy")
        shutil.copytree(SAMPLE, copy)
        ged = os.path.join(work, "tree.ged")
        subprocess.run([korvel, "export", SAMPLE, ged], check=True)
        link = os.path.join(work, "names-link")
        os.symlink(os.path.join(copy, "NAME2.DAT"), link)
        for arguments, target in ((["ahnentafel", ged, "@I1@"], ged),
                                  (["descent", copy, "18", "1"], os.path.join(copy, "INDIV2.DAT")),
                                  (["ahnentafel", copy, "1"], link)):
            with open(target, "rb") as f:
                before = f.read()
            expect(korvel, arguments + ["--output", target], 1, out=b"",
                   err_has=[target + " is a file that the chart is read from"])
            with open(target, "rb") as f:
                if f.read() != before:
                    fail("{} --output {}: the source was overwritten".format(arguments, target))
        # SOURCE "-" with standard input closed: said so, not "empty".
        for arguments in (["find", "-", "harrow"], ["import", "-", os.path.join(work, "none")]):
            r = subprocess.run(["bash", "-c", 'exec "$@" <&-', "bash", korvel] + arguments,
                               capture_output=True, timeout=60)
            err = r.stderr.decode("utf-8", "replace")
            if r.returncode != 1 or "cannot read standard input: Bad file descriptor" not in err:
                fail("{} with standard input closed: status {}, {!r}".format(
                    arguments, r.returncode, err))
        # SOURCE "-" with standard input the GEDCOM file itself (or a link to
        # it given as FILE): refused too.
        link = os.path.join(work, "tree-link.ged")
        os.symlink(ged, link)
        for arguments, target in ((["ahnentafel", "-", "1"], ged),
                                  (["descent", "-", "18", "1"], link),
                                  (["pedigree", "-", "1", "--format", "svg"], ged)):
            with open(ged, "rb") as f:
                before = f.read()
            with open(ged, "rb") as source:
                r = subprocess.run([korvel] + arguments + ["--output", target], stdin=source,
                                   capture_output=True, timeout=60)
            err = r.stderr.decode("utf-8", "replace")
            with open(ged, "rb") as f:
                after = f.read()
            if r.returncode != 1 or "is a file that the chart is read from" not in err or \
                    after != before:
                fail("{} --output {} < {}: status {}, {!r}, the file overwritten: {}".format(
                    arguments, target, ged, r.returncode, err, after != before))
        # The name of a database file in another case, not there yet: written,
        # it would be read in place of the database's own file.
        for arguments, target in ((["ahnentafel", copy, "1"], os.path.join(copy, "indiv2.dat")),
                                  (["descent", copy, "18", "1"], os.path.join(copy, "Name2.Dat")),
                                  (["pedigree", copy, "1", "--format", "svg"],
                                   os.path.join(copy, "marr2.dat"))):
            expect(korvel, arguments + ["--output", target], 1, out=b"",
                   err_has=[target + " is a file that the chart is read from"])
            if sorted(os.listdir(copy)) != sorted(os.listdir(SAMPLE)):
                fail("{} --output {}: a file was written beside the database: {}".format(
                    arguments, target, sorted(os.listdir(copy))))

        # --output FILE: the bytes of standard output; "-" is standard output.
        want, _ = expect(korvel, ["descent", SAMPLE, "18", "1"], 0)
        named = os.path.join(work, "line.txt")
        expect(korvel, ["descent", SAMPLE, "18", "1", "--output", named], 0, out=b"")
        with open(named, "rb") as f:
            if f.read() != want:
                fail("--output FILE is not what standard output gets")
        expect(korvel, ["descent", SAMPLE, "18", "1", "--output", "-"], 0, out=want)
        expect(korvel, ["descent", SAMPLE, "18", "1", "--output=" + named], 0, out=b"")

        # An output that cannot be written: status 1 and a message.  A file
        # beyond the file-size limit (ulimit -f) fails as a full disk does; a
        # failed FILE is removed.
        big = os.path.join(work, "big.txt")
        with open(big, "wb") as f:
            expect(korvel, ["ahnentafel", SAMPLE, "1"], 1, stdout=f, preexec=size_limit,
                   err_has=["cannot write the standard output: File too large"])
        expect(korvel, ["ahnentafel", SAMPLE, "1", "--output", big], 1, out=b"",
               preexec=size_limit, err_has=["cannot write " + big + ": File too large"])
        if os.path.exists(big):
            fail("a FILE that could not be written whole was left behind")
        if stat.S_ISCHR(os.stat("/dev/full").st_mode) if os.path.exists("/dev/full") else False:
            with open("/dev/full", "wb") as full:
                expect(korvel, ["ahnentafel", SAMPLE, "1"], 1, stdout=full,
                       err_has=["cannot write the standard output: No space left on device"])
            # FILE that is a device, or a link to one, fails as the device
            # does and is left where it is: only a regular file that the
            # command made is removed.
            link = os.path.join(work, "full-link")
            os.symlink("/dev/full", link)
            expect(korvel, ["ahnentafel", SAMPLE, "1", "--output", link], 1, out=b"",
                   err_has=["cannot write " + link + ": No space left on device"])
            if not os.path.islink(link) or not stat.S_ISCHR(os.stat("/dev/full").st_mode):
                fail("a failed --output removed a link to a device")
        # Help, version, the export and a picture that cannot be written:
        # status 1 and one line with the cause.
        if os.path.exists("/dev/full") and stat.S_ISCHR(os.stat("/dev/full").st_mode):
            for arguments in (["--help"], ["--version"], ["ahnentafel", "--help"],
                              ["export", SAMPLE],
                              ["pedigree", SAMPLE, "1", "--format", "svg", "--output", "-"]):
                with open("/dev/full", "wb") as full:
                    _, err = expect(korvel, arguments, 1, stdout=full, err_has=[
                        "korvel: cannot write the standard output: No space left on device\n"])
                if err.count("\n") != 1:
                    fail("{} to /dev/full: not one line: {!r}".format(arguments, err))
        # A pipe whose reader has gone (SIGPIPE ignored, as by some shells).
        reader, writer = os.pipe()
        os.close(reader)
        with os.fdopen(writer, "wb") as closed:
            expect(korvel, ["ahnentafel", SAMPLE, "1"], 1, stdout=closed, preexec=no_sigpipe,
                   err_has=["cannot write the standard output: Broken pipe"])
        expect(korvel, ["ahnentafel", SAMPLE, "1", "--output", os.path.join(work, "no", "x")], 1,
               out=b"", err_has=["cannot write"])
        # A person not found makes no output file.
        missing = os.path.join(work, "missing.txt")
        expect(korvel, ["ahnentafel", SAMPLE, "999", "--output", missing], 1)
        if os.path.exists(missing):
            fail("a command that found no one left its output file")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
