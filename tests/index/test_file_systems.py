"""The index and the report files on file systems other than the usual one.

On a FAT image mounted with fusefat (FUSE: no O_TMPFILE, names matched
without regard to case): a rebuild replaces an older index and an older
report that stand under the name in other capitals, and the files just
written survive the removal of those other-case names; a build killed with
SIGKILL leaves a hidden temporary file, which the next run's index step
removes.  Skipped, with a message, where FUSE does not work.

On a small tmpfs (a mount namespace of its own, unshare -m): with room for
one index but not two, Create still rebuilds the index, since it deletes
the old one first; a report that the full disk cuts off leaves the older
report as it was and no temporary file.  Skipped, with a message, where the
machine allows no such mount."""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pty"))
import ptyharness as h  # noqa: E402

MKDB = None  # the korvel_mkdb tool, from the command line
ENV = {"LANG": "C.UTF-8", "PATH": "/usr/bin:/bin:/usr/sbin:/sbin",
       "CUPS_SERVER": h.NO_CUPS_SERVER}
CREDIT = b"     Produced by KORVEL, charts from PAF 2 data\r\n"
INDEX_20 = 561 * 12  # the deep database's index of 20 generations


def run(korvel, data, keys, timeout=60):
    """The program without a terminal, `keys` typed after the data path."""
    done = subprocess.run([korvel], input=data.encode() + b"\n" + keys, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout, env=ENV)
    return done.returncode, h.plain_text(done.stdout)


def hidden(directory):
    return [n for n in os.listdir(directory) if n.startswith(".")]


# --- FAT through fusefat ------------------------------------------------------------

class FatImage:
    """A FAT image of `megabytes` mounted with fusefat under `work`;
    unmounted by close(), also when the test failed."""

    def __init__(self, work, megabytes):
        self.image = os.path.join(work, "fat.img")
        self.mount = os.path.join(work, "fat")
        os.makedirs(self.mount)
        self.mounted = False
        mkfs = shutil.which("mkfs.fat", path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin")
        if shutil.which("fusefat") is None or mkfs is None:
            self.why = "fusefat or mkfs.fat is not installed"
            return
        if not os.path.exists("/dev/fuse"):
            self.why = "there is no /dev/fuse"
            return
        subprocess.run([mkfs, "-C", self.image, str(megabytes * 1024)], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        done = subprocess.run(["fusefat", "-o", "rw+", self.image, self.mount],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.mounted = done.returncode == 0 and os.path.ismount(self.mount)
        self.why = "fusefat could not mount the image: " + done.stderr.decode(errors="replace")

    def close(self):
        if self.mounted:
            subprocess.run(["fusermount", "-u", self.mount], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            self.mounted = False


def on_fat(test):
    """Runs test(korvel, data) with `data` a directory of the deep database
    on a fresh FAT image; skips with a message where FUSE does not work."""
    def wrapper(korvel):
        work = tempfile.mkdtemp(prefix="korvel-fat-")
        fat = FatImage(work, 64)
        try:
            if not fat.mounted:
                print("SKIP {}: {}".format(test.__name__, fat.why.strip()))
                return
            data = os.path.join(fat.mount, "PAF")
            os.makedirs(data)
            subprocess.run([MKDB, "--synthetic", "deep", data], check=True,
                           stdout=subprocess.DEVNULL)
            test(korvel, data)
        finally:
            fat.close()
            shutil.rmtree(work, ignore_errors=True)
    wrapper.__name__ = test.__name__
    return wrapper


@on_fat
def test_fat_rebuild_replaces_other_case_names(korvel, data):
    with open(os.path.join(data, "KORVEL.IDX"), "wb") as f:
        f.write(b"\0" * 24)
    with open(os.path.join(data, "ahnentaf.txt"), "wb") as f:
        f.write(b"an older report\r\n")
    # Create, base RIN 1, 20 generations, the Ahnentafel chart to the disk,
    # then Quit and Keep.
    status, text = run(korvel, data, b"c\n\n20\nadqk")
    h.check(status == 0, "the run should end normally, not with {}:\n{}".format(
        status, text[-1500:]))
    names = h.files_in(data)
    indexes = [n for n in names if n.lower() == "korvel.idx"]
    reports = [n for n in names if n.lower() == "ahnentaf.txt"]
    h.check(len(indexes) == 1 and len(reports) == 1,
            "one index and one report should be left: {}".format(names))
    h.check(os.path.getsize(os.path.join(data, indexes[0])) == INDEX_20,
            "the index should be the new one of {} bytes: {} bytes".format(
                INDEX_20, os.path.getsize(os.path.join(data, indexes[0]))))
    with open(os.path.join(data, reports[0]), "rb") as f:
        report = f.read()
    h.check(report.endswith(CREDIT), "the report should be the new, whole one: {!r}".format(
        report[-200:]))
    h.check(not hidden(data), "no temporary file should be left: {}".format(hidden(data)))


@on_fat
def test_fat_build_killed_leaves_what_the_next_run_removes(korvel, data):
    # 53 generations: 2.5 million entries, seconds of writing through FUSE.
    proc = subprocess.Popen([korvel], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, env=ENV)
    seen = bytearray()

    def read():
        while True:
            chunk = proc.stdout.read1(4096)
            if not chunk:
                return
            seen.extend(chunk)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        proc.stdin.write(data.encode() + b"\n\n53\n")
        proc.stdin.flush()
        # Killed as soon as the temporary file holds entries, while the
        # build writes.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and proc.poll() is None:
            if any(os.path.getsize(os.path.join(data, n)) > 0 for n in hidden(data)):
                break
            time.sleep(0.002)
        proc.send_signal(signal.SIGKILL)
        proc.wait(10)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(10)
        reader.join(5)
    left = hidden(data)
    h.check(proc.returncode == -signal.SIGKILL, "the build should have been killed, not ended "
            "with {}:\n{}".format(proc.returncode, h.plain_text(bytes(seen))[-1500:]))
    h.check(len(left) == 1 and left[0].lower().startswith(".korvel.idx-"),
            "the killed build should have left its temporary file: {}".format(
                h.files_in(data)))
    h.check(not any(n.lower() == "korvel.idx" for n in os.listdir(data)),
            "no index should stand under the name: {}".format(h.files_in(data)))
    # The next run: its index step removes the file; the input ends at the
    # base RIN question.
    status, text = run(korvel, data, b"")
    h.check(status == 2, "the run should end at the end of its input, not with {}:\n{}".format(
        status, text[-1500:]))
    h.check(not hidden(data), "the next run should have removed {}".format(hidden(data)))


# --- a small tmpfs ------------------------------------------------------------------

def inside_small_tmpfs(korvel, work):
    """Run as root in a mount namespace of its own: mounts a tmpfs over
    `work`, and prints what it found as JSON."""
    found = {}
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "korvel-test", work], check=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    subprocess.run([MKDB, "--synthetic", "deep", data], check=True, stdout=subprocess.DEVNULL)
    # An index of 40 generations: 91,041 entries, 1,092,492 bytes.
    status, _ = run(korvel, data, b"\n40\nq")
    index = os.path.join(data, "korvel.idx")
    found["first build"] = [status, os.path.getsize(index) if os.path.exists(index) else -1]
    # A filler leaves room for the new index once the old one is deleted,
    # but not for both.
    stat = os.statvfs(work)
    free = stat.f_bavail * stat.f_frsize
    size = os.path.getsize(index)
    with open(os.path.join(work, "filler"), "wb") as f:
        f.write(b"\0" * max(free - size // 2, 0))
    status, text = run(korvel, data, b"c\n\n40\nq")
    found["rebuild"] = [status, os.path.getsize(index) if os.path.exists(index) else -1,
                        text[-600:]]
    found["hidden after the rebuild"] = hidden(data)
    # A report: the first to the disk is whole (from an index of 20
    # generations); then the disk is filled and the next one cannot be
    # written.
    os.remove(os.path.join(work, "filler"))
    status, _ = run(korvel, data, b"c\n\n20\nadqk")
    report = os.path.join(data, "AHNENTAF.TXT")
    with open(report, "rb") as f:
        older = f.read()
    found["first report"] = [status, older.endswith(CREDIT)]
    stat = os.statvfs(work)
    with open(os.path.join(work, "filler"), "wb") as f:
        f.write(b"\0" * max(stat.f_bavail * stat.f_frsize - len(older) // 2, 0))
    status, text = run(korvel, data, b"eada")
    with open(report, "rb") as f:
        found["report after the full disk"] = [status, f.read() == older,
                                               "No space left on device" in text]
    found["hidden after the full disk"] = hidden(data)
    print(json.dumps(found))


def test_small_tmpfs(korvel):
    work = tempfile.mkdtemp(prefix="korvel-tmpfs-")
    try:
        done = subprocess.run(["unshare", "-m", sys.executable, os.path.abspath(__file__),
                               "--inside-small-tmpfs", korvel, MKDB, work],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if done.returncode != 0 and b"mount" in done.stderr and b"Traceback" not in done.stderr:
            print("SKIP test_small_tmpfs: no tmpfs in a mount namespace of its own here "
                  "(unshare -m and mount need the right to mount)")
            return
        if b"unshare failed" in done.stderr or b"Operation not permitted" in done.stderr:
            print("SKIP test_small_tmpfs: unshare -m is not allowed here")
            return
        h.check(done.returncode == 0, "the run in the tmpfs failed:\n" +
                done.stderr.decode(errors="replace")[-2000:])
        found = json.loads(done.stdout.decode().strip().splitlines()[-1])
        h.check(found["first build"] == [0, 1092492], "first build: {}".format(
            found["first build"]))
        h.check(found["rebuild"][:2] == [0, 1092492],
                "Create should rebuild the index with room for one: {}".format(found["rebuild"]))
        h.check(found["hidden after the rebuild"] == [], str(found))
        h.check(found["first report"] == [0, True], str(found))
        h.check(found["report after the full disk"] == [1, True, True],
                "the full disk should leave the older report as it was, after the failure "
                "report and Abort: {}".format(found["report after the full disk"]))
        h.check(found["hidden after the full disk"] == [], str(found))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "--inside-small-tmpfs":
        MKDB = sys.argv[3]
        inside_small_tmpfs(sys.argv[2], sys.argv[4])
        sys.exit(0)
    if len(sys.argv) < 3:
        print("usage: {} <korvel binary> <korvel_mkdb tool>".format(sys.argv[0]))
        sys.exit(2)
    MKDB = os.path.abspath(sys.argv[2])
    h.main([test_fat_rebuild_replaces_other_case_names,
            test_fat_build_killed_leaves_what_the_next_run_removes, test_small_tmpfs])
