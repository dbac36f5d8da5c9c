"""The bash completion (doc/korvel.bash-completion) in a real bash: the
commands after `korvel`, a command's options, the values of --encoding,
files for SOURCE and --output, nothing for --generations.

Run as: python3 test_bash_completion.py KORVEL [KORVEL_MKDB]"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
COMPLETION = os.path.normpath(os.path.join(HERE, "..", "..", "doc", "korvel.bash-completion"))


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def complete(korvel_dir, work, words):
    """COMPREPLY for the command line `words` (the last one being completed)."""
    line = " ".join(words)
    script = """
source {completion}
COMP_WORDS=({words})
COMP_CWORD={cword}
COMP_LINE={line}
COMP_POINT=${{#COMP_LINE}}
_korvel
printf '%s\\n' "${{COMPREPLY[@]}}"
""".format(completion=COMPLETION, words=" ".join("'{}'".format(w) for w in words),
           cword=len(words) - 1, line="'{}'".format(line))
    env = dict(os.environ, PATH=korvel_dir + os.pathsep + os.environ.get("PATH", ""))
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], cwd=work, env=env,
                       capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        fail("bash: {}".format(r.stderr))
    return sorted(x for x in r.stdout.split("\n") if x)


def main():
    korvel = os.path.abspath(sys.argv[1])
    if shutil.which("bash") is None:
        fail("bash is not installed")
    work = tempfile.mkdtemp(prefix="korvel-completion-")
    try:
        # The completion runs `korvel`: a directory whose korvel is this one.
        bindir = os.path.join(work, "bin")
        os.mkdir(bindir)
        os.symlink(korvel, os.path.join(bindir, "korvel"))
        os.mkdir(os.path.join(work, "family"))
        open(os.path.join(work, "family.ged"), "w").close()
        # Names with blanks, as a desktop's "Save as" gives them: one reply each.
        open(os.path.join(work, "My Tree.ged"), "w").close()
        os.mkdir(os.path.join(work, "My Data"))
        cases = [
            (["korvel", ""], ["ahnentafel", "descent", "export", "import", "pedigree"], True),
            (["korvel", "a"], ["ahnentafel"], False),
            (["korvel", "--"], ["--help", "--version"], False),
            (["korvel", "ahnentafel", "--"], ["--encoding", "--generations", "--help", "--output"],
             False),
            (["korvel", "descent", "family", "1", "2", "--t"], ["--title"], False),
            (["korvel", "import", "--"], ["--force", "--help"], False),
            (["korvel", "ahnentafel", "family", "1", "--encoding", ""], ["cp437", "utf-8"], False),
            (["korvel", "ahnentafel", "fam"], ["family", "family.ged"], False),
            (["korvel", "descent", "family", "1", "2", "--output", "family."], ["family.ged"],
             False),
            (["korvel", "ahnentafel", "family", "1", "--generations", ""], [], False),
            (["korvel", "pedigree", "family", "1", "--format", ""], ["pdf", "png", "svg"], False),
            (["korvel", "pedigree", "family", "1", "--paper", ""], ["a4", "letter"], False),
            (["korvel", "pedigree", "family", "1", "--e"], ["--empty-boxes"], False),
            (["korvel", "find", "My"], ["My Data", "My Tree.ged"], False),
            # --option=VALUE, with the "=" a word of its own as bash splits it.
            (["korvel", "ahnentafel", "family", "1", "--encoding", "=", "c"], ["cp437"], False),
            (["korvel", "ahnentafel", "family", "1", "--encoding", "="], ["cp437", "utf-8"], False),
            (["korvel", "pedigree", "family", "1", "--format", "=", "p"], ["pdf", "png"], False),
            (["korvel", "descent", "family", "1", "2", "--output", "=", "family."], ["family.ged"],
             False),
            (["korvel", "ahnentafel", "family", "1", "--output", "My"],
             ["My Data", "My Tree.ged"], False),
        ]
        for words, want, at_least in cases:
            got = complete(bindir, work, words)
            if (at_least and not set(want) <= set(got)) or (not at_least and got != want):
                fail("completing {!r}: {} instead of {}".format(" ".join(words), got, want))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
