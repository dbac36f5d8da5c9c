"""The program installed as a Unix program: `cmake --install` into a
DESTDIR puts bin/korvel, the compressed manual page
share/man/man1/korvel.1.gz, share/doc/korvel/{copyright,changelog.gz} and
the bash completion share/bash-completion/completions/korvel in place (and
nothing else), the installed program runs and shows the version
that the manual page and the package carry, the manual page is valid roff
with its sections; CPack builds a Debian package that holds the same files
under /usr, with its dependencies filled in, and lintian finds no error or
warning in it.

Run as: python3 test_install_and_package.py KORVEL [KORVEL_MKDB]; the build
directory is the one that holds KORVEL."""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(arguments, **kwargs):
    r = subprocess.run(arguments, capture_output=True, text=True, timeout=120, **kwargs)
    if r.returncode != 0:
        fail("{} ended with status {}:\n{}{}".format(" ".join(arguments), r.returncode,
                                                     r.stdout, r.stderr))
    return r.stdout


def files_under(root):
    found = []
    for directory, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


def check_tree(label, root, prefix, version):
    expected = sorted([prefix + "/bin/korvel", prefix + "/share/man/man1/korvel.1.gz",
                       prefix + "/share/doc/korvel/copyright",
                       prefix + "/share/doc/korvel/changelog.gz",
                       prefix + "/share/bash-completion/completions/korvel"])

    found = files_under(root)
    if found != expected:
        fail("{}: files {} instead of {}".format(label, found, expected))
    program = os.path.join(root, prefix, "bin", "korvel")
    if not os.access(program, os.X_OK):
        fail(label + ": bin/korvel is not executable")
    shown = run([program, "--version"])
    if shown != version:
        fail("{}: the installed program shows {!r}, the build's {!r}".format(label, shown, version))
    page = os.path.join(root, prefix, "share", "man", "man1", "korvel.1.gz")
    number = version.split()[3]
    with gzip.open(page, "rt", encoding="utf-8") as f:
        title = f.readline()
    if '"KORVEL {}"'.format(number) not in title:
        fail("{}: the manual page's title line {!r} is not version {}".format(label, title, number))
    with gzip.open(os.path.join(root, prefix, "share", "doc", "korvel", "changelog.gz"), "rt") as f:
        if not f.readline().startswith("korvel ({}) ".format(number)):
            fail(label + ": the changelog's latest entry is not version " + number)
    if shutil.which("man"):
        env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8")
        text = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                              env=env, timeout=60)
        if text.returncode != 0 or text.stderr.strip():
            fail("{}: man reports on the page:\n{}".format(label, text.stderr))
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "ENVIRONMENT", "FILES",
                        "EXIT STATUS", "KORVEL_PRINTER", "KORVEL_REPORT_ENCODING"):
            if section not in text.stdout:
                fail("{}: the manual page lacks {}".format(label, section))


def main():
    korvel = os.path.abspath(sys.argv[1])
    build = os.path.dirname(korvel)
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        fail("no CMake build directory at " + build)
    version = run([korvel, "--version"])
    work = tempfile.mkdtemp(prefix="korvel-install-")
    try:
        dest = os.path.join(work, "dest")
        run(["cmake", "--install", build, "--prefix", "/usr/local"],
            env=dict(os.environ, DESTDIR=dest))
        check_tree("cmake --install", dest, "usr/local", version)

        if shutil.which("dpkg-deb") is None:
            fail("dpkg-deb is not installed")
        packages = os.path.join(work, "packages")
        run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", packages])
        debs = [n for n in os.listdir(packages) if n.endswith(".deb")]
        if len(debs) != 1:
            fail("cpack made {} instead of one .deb".format(debs))
        deb = os.path.join(packages, debs[0])
        fields = {f: run(["dpkg-deb", "-f", deb, f]).strip()
                  for f in ("Package", "Version", "Maintainer", "Depends", "Description")}
        if fields["Package"] != "korvel" or not version.split()[3].startswith(fields["Version"]):
            fail("package {} {} for the program's {!r}".format(fields["Package"],
                                                              fields["Version"], version))
        for need in ("libc6", "libstdc++6"):
            if need not in fields["Depends"]:
                fail("the package's Depends lacks {}: {!r}".format(need, fields["Depends"]))
        if not fields["Maintainer"] or "PAF" not in fields["Description"]:
            fail("the package's maintainer or description is missing: {}".format(fields))
        unpacked = os.path.join(work, "unpacked")
        run(["dpkg-deb", "-x", deb, unpacked])
        check_tree("the Debian package", unpacked, "usr", version)
        if shutil.which("lintian") is None:
            fail("lintian is not installed")
        r = subprocess.run(["lintian", "--tag-display-limit", "0", deb], capture_output=True,
                           text=True, timeout=300)
        serious = [l for l in r.stdout.splitlines() if l[:2] in ("E:", "W:")]
        if serious or r.returncode != 0:
            fail("lintian on the package (status {}):\n{}{}".format(r.returncode, r.stdout,
                                                                    r.stderr))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
