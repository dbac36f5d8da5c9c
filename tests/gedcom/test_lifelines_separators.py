"""Pieces that hold GEDCOM's separators ("Anne/Marie", "Washington, DC"),
exported by KORVEL, read by a real LifeLines (Debian's lifelines).  Its
GEDCOM loader is interactive, so it runs in tmux (a server of its own, on
a socket of its own, killed at the end whatever happens), with a HOME and a
database directory of its own: the import must find no errors, and a report
run by llexec must show every given name, surname and place piece where it
belongs (LifeLines keeps the NAME and PLAC values as written, so the
export's look-alike characters stand where the separators were).

Run as: python3 test_lifelines_separators.py KORVEL [KORVEL_MKDB]"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import separators  # noqa: E402
from separators import fail  # noqa: E402

REPORT = """
proc main ()
{
  list(pieces)
  forindi (person, n) {
    "I|" surname(person) "|" givens(person)
    "|" if (e, birth(person)) { extractplaces(e, pieces, count) forlist (pieces, p, i) { p "#" } }
    "|" if (e, death(person)) { extractplaces(e, pieces, count) forlist (pieces, p, i) { p "#" } }
    "\\n"
  }
  forfam (family, n) {
    "F|" if (e, marriage(family)) { extractplaces(e, pieces, count) forlist (pieces, p, i) { p "#" } }
    "\\n"
  }
}
"""


class Tmux:
    """A tmux server of its own, on a socket in the test's own directory
    (removed with it: tmux leaves the socket of a killed server behind)."""

    def __init__(self, env, directory):
        self.socket = os.path.join(directory, "tmux.socket")
        self.env = env

    def run(self, *arguments, check=True):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(arguments),
                              env=self.env, capture_output=True, text=True, timeout=30,
                              check=check)

    def screen(self):
        return self.run("capture-pane", "-p", "-t", "main").stdout

    def wait_for(self, *words, seconds=60):
        """The screen once it shows one of `words`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = self.screen()
            if any(w in screen for w in words):
                return screen
            time.sleep(0.1)
        fail("LifeLines never showed {!r}; its screen:\n{}".format(words, self.screen()))

    def wait_until_ended(self, seconds=60):
        """Waits for LifeLines to end: its session, the server's only one,
        ends with it."""
        deadline = time.monotonic() + seconds
        while self.run("has-session", "-t", "main", check=False).returncode == 0:
            if time.monotonic() > deadline:
                fail("LifeLines did not end; its screen:\n" + self.screen())
            time.sleep(0.1)

    def keys(self, *keys):
        self.run("send-keys", "-t", "main", *keys)

    def kill(self):
        self.run("kill-server", check=False)


def pieces(text):
    """The pieces of a report field "a#b#c#", empty ones at the end left out."""
    found = [separators.plain(p) for p in text.split("#")[:-1]] if text else []
    while found and not found[-1]:
        found.pop()
    return found


def main():
    korvel = sys.argv[1]
    for program in ("llines", "llexec", "tmux"):
        if shutil.which(program) is None:
            fail(program + " is not installed (tools/install-test-deps.sh installs lifelines "
                 "and tmux)")
    work = tempfile.mkdtemp(prefix="korvel-lifelines-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8", TERM="screen")
    env.pop("TMUX", None)
    tmux = Tmux(env, work)
    try:
        source = separators.make_database(korvel, work)
        exported = os.path.join(work, "export.ged")
        separators.export(korvel, source, exported)

        database = os.path.join(work, "lldb")
        tmux.run("new-session", "-d", "-s", "main", "-x", "100", "-y", "40", "llines " + database)
        tmux.wait_for("Do you want to create a database there?")
        tmux.keys("y")
        tmux.wait_for("Please choose an operation")
        tmux.keys("u")
        tmux.wait_for("Read in data from a GEDCOM file")
        tmux.keys("r")
        tmux.wait_for("enter file name")
        tmux.keys(exported, "Enter")
        # LifeLines asks whether to keep the file's keys only when it can.
        if "Use original keys" in tmux.wait_for("Use original keys", "Strike any key"):
            tmux.keys("y")
        screen = tmux.wait_for("Strike any key to continue.")
        for line in ("4 Persons", "1 Family", "0 Errors", "0 Warnings"):
            if line not in screen:
                fail("LifeLines's import does not say {!r}:\n{}".format(line, screen))
        tmux.keys("x")
        tmux.wait_for("Please choose an operation")
        tmux.keys("q")
        tmux.wait_until_ended()

        report = os.path.join(work, "pieces.ll")
        with open(report, "w") as f:
            f.write(REPORT)
        output = os.path.join(work, "pieces.txt")
        result = subprocess.run(["llexec", "-x", report, "-o", output, database], env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                cwd=work)
        if result.returncode != 0 or not os.path.exists(output):
            fail("llexec: status {}\n{}".format(result.returncode,
                                               (result.stdout + result.stderr).decode()))
        people, marriages = set(), []
        with open(output, encoding="utf-8") as f:
            for line in f.read().splitlines():
                fields = line.split("|")
                if fields[0] == "I":
                    surname, givens, born, died = fields[1:5]
                    names = separators.plain(givens).split() + ["", ""]
                    people.add((separators.plain(surname), names[0], " ".join(names[1:]).strip(),
                                tuple(pieces(born) + [""] * (3 - len(pieces(born)))),
                                tuple(pieces(died) + [""] * (3 - len(pieces(died))))))
                elif fields[0] == "F":
                    marriages.append(tuple(pieces(fields[1])))
        if people != separators.PEOPLE or marriages != [separators.MARRIAGE_PLACE]:
            fail("LifeLines holds\n  {}\n  {}\nexpected\n  {}\n  {}".format(
                sorted(people), marriages, sorted(separators.PEOPLE),
                [separators.MARRIAGE_PLACE]))
    finally:
        tmux.kill()
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
