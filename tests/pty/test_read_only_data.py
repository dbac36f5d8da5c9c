"""A data directory on a read-only file system (a read-only bind mount, in a
mount namespace of its own): the existence test finds INDIV2.DAT, since it
creates nothing; a chart from an existing index is shown on the screen; the
index, the report file or the Erase that cannot be made gives the failure
report with the system's cause, "Read-only file system"; and the directory
is left as it was.  Skipped, with a message, where the machine allows no
such mount (the tests run as root, for whom permission bits do not stop a
write)."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402

MKDB = None  # the korvel_mkdb tool, from the command line


def read_only(data):
    """Shell text that runs the program ({k}) with `data` mounted read-only
    over itself, in a mount namespace that ends with the program."""
    d = shlex.quote(data)
    return ("unshare -m sh -c 'mount --bind {d} {d} && mount -o remount,ro,bind {d} && "
            "exec \"$0\" \"$@\"' {{k}}").format(d=d)


def mount_works(data):
    probe = os.path.join(data, "probe")
    done = subprocess.run(
        ["/bin/sh", "-c", read_only(data).format(k="/bin/sh") + " -c " +
         shlex.quote("touch " + shlex.quote(probe))],
        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    written = os.path.exists(probe)
    if written:
        os.remove(probe)
    return done.returncode != 0 and not written and b"Read-only" in done.stderr


def snapshot(data):
    files = {}
    for name in h.files_in(data):
        with open(os.path.join(data, name), "rb") as f:
            files[name] = f.read()
    return files


def test_read_only_data_directory(korvel):
    work = tempfile.mkdtemp(prefix="korvel-ro-")
    try:
        data = h.make_data_dir(work)
        subprocess.run([MKDB, "--synthetic", "deep", data], check=True,
                       stdout=subprocess.DEVNULL)
        if not mount_works(data):
            print("SKIP test_read_only_data_directory: no read-only bind mount on this machine "
                  "(unshare -m and mount need the right to mount)")
            return
        path = data.encode()
        ro_failure = ("Unknown Error Encountered.  Program Terminating.\n"
                      "Read-only file system\n\nEnter <A>bort, or <R>etry")
        cases = [
            # (what, index there first, keys after the path, status, step shown, text expected)
            ("no index: the build cannot create one", False, b"\n\n5\na", 1, " 400 ",
             ro_failure),
            ("an index: the Ahnentafel chart to the screen only", True, b"\nean" + b"qk", 0, None,
             "THE END"),
            ("an index: the Ahnentafel chart to the disk", True, b"\nead" + b"a", 1, " 20200 ",
             ro_failure),
            ("an index: Erase at the end", True, b"\nean" + b"qea", 1, " 6870 ", ro_failure),
        ]
        for what, with_index, keys, status_wanted, step, expected in cases:
            index = os.path.join(data, "korvel.idx")
            if with_index and not os.path.exists(index):
                status, output, _ = h.run_plain(korvel, path + b"\n\n4\nq", timeout=10)
                h.check(status == 0, "{}: building the index first failed ({})".format(
                    what, status))
            elif not with_index and os.path.exists(index):
                os.remove(index)
            before = snapshot(data)
            status, output, _ = h.run_plain(korvel, path + keys, timeout=10,
                                            shell=read_only(data))
            # Compared line by line without trailing blanks, as the log of a
            # run whose output is not a terminal holds it.
            text = "\n".join(line.rstrip() for line in
                              h.plain_text(output).replace("\r\n", "\n").split("\n"))
            h.check("not found" not in text,
                    "{}: INDIV2.DAT is there, yet it was not found:\n{}".format(what, text[-1500:]))
            h.check(status == status_wanted, "{}: expected the exit status {}, got {}:\n{}".format(
                what, status_wanted, status, text[-1500:]))
            if step is not None:
                h.check(step.rstrip() + "\n" + expected in text,
                        "{}: expected the step{}and the report\n{}\nin:\n{}".format(
                            what, step, expected, text[-1500:]))
            else:
                h.check(expected in text, "{}: expected {!r} in:\n{}".format(
                    what, expected, text[-1500:]))
            h.check(snapshot(data) == before, "{}: the directory changed: {} -> {}".format(
                what, sorted(before), h.files_in(data)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_erase_of_a_missing_index_on_a_read_only_directory(korvel):
    """Erase of an index that is no longer there deletes nothing and says
    nothing, since it no longer creates the file to delete it."""
    work = tempfile.mkdtemp(prefix="korvel-ro-")
    try:
        data = h.make_data_dir(work)
        subprocess.run([MKDB, "--synthetic", "deep", data], check=True,
                       stdout=subprocess.DEVNULL)
        if not mount_works(data):
            print("SKIP test_erase_of_a_missing_index_on_a_read_only_directory: no read-only "
                  "bind mount on this machine")
            return
        index = os.path.join(data, "korvel.idx")
        status, _, _ = h.run_plain(korvel, data.encode() + b"\n\n4\nq", timeout=10)
        h.check(status == 0 and os.path.exists(index), "building the index first failed")
        run = h.Run(korvel, shell=read_only(data))
        try:
            # The Ahnentafel chart to the screen, from the index as it is.
            run.send(data.encode() + b"\r")
            run.wait_for_text("Use <E>xisting", timeout=10)
            run.send(b"e")
            run.wait_for_text("<D>escendant chart", timeout=10)
            run.send(b"an")
            run.wait_for_text("Do you wish", timeout=10)
            # Taken away behind the program's back (outside its read-only
            # view of the directory), then Quit and Erase.
            os.remove(index)
            before = snapshot(data)
            run.send(b"q")
            run.wait_for_text("Index file", timeout=10)
            run.send(b"e")
            status = run.wait_exit(timeout=10)
            text = "\n".join(run.rows())
        finally:
            run.close()
        h.check(status == 0, "Erase should end the program normally, not with {}:\n{}".format(
            status, text[-1500:]))
        h.check("Unknown Error" not in text, "Erase gave a failure report:\n" + text[-1500:])
        h.check(snapshot(data) == before, "the directory changed: {}".format(h.files_in(data)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        print("usage: {} <korvel binary> <korvel_mkdb tool>".format(sys.argv[0]))
        sys.exit(2)
    MKDB = os.path.abspath(sys.argv[2])
    h.main([test_read_only_data_directory,
            test_erase_of_a_missing_index_on_a_read_only_directory])
