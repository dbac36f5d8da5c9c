"""How long `korvel pedigree --print` waits for a CUPS server that
misbehaves, and how fast Ctrl-C ends it.

Runs the command against servers of its own (tests/cups/cupsserver.py): one
that takes connections and never answers, one that asks for a password, and
a real cupsd behind a way that swallows the job's document.  Prints a
Markdown section for bench/RESULTS.md.

    python3 bench/print_pdf_waits.py <korvel> [runs]

Needs root (cupsd) for the open-job figure."""

import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "cups"))
import cupsserver as cs  # noqa: E402

SAMPLE = os.path.normpath(os.path.join(HERE, "..", "sample"))


def env(server, printer):
    e = {"CUPS_SERVER": server.socket, "HOME": server.root, "PATH": "/usr/sbin:/usr/bin:/bin",
         "LANG": "C.UTF-8"}
    if printer:
        e["KORVEL_PRINTER"] = printer
    return e


def message_time(korvel, server_type, printer, words):
    with server_type() as server:
        begun = time.monotonic()
        done = subprocess.run([korvel, "pedigree", SAMPLE, "1", "--print"],
                              env=env(server, printer), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300)
        took = time.monotonic() - begun
    if done.returncode != 1 or words.encode() not in done.stderr:
        raise SystemExit("unexpected: {} {!r}".format(done.returncode, done.stderr))
    return took


def ctrl_c_time(korvel, server, ready):
    p = subprocess.Popen([korvel, "pedigree", SAMPLE, "1", "--print"], env=env(server, "cups:office"),
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL, start_new_session=True)
    cs.wait_for(ready, 30, "the wait")
    begun = time.monotonic()
    os.killpg(p.pid, signal.SIGINT)
    status = p.wait(timeout=30)
    took = time.monotonic() - begun
    if status != 130:
        raise SystemExit("Ctrl-C: status {}".format(status))
    return took


def ctrl_c_silent(korvel):
    with cs.SilentServer() as silent:
        # Into libcups's wait for the request's go-ahead (its first second).
        begun = time.monotonic()
        return ctrl_c_time(korvel, silent, lambda: time.monotonic() - begun > 0.5)


def ctrl_c_open_job(korvel):
    with cs.CupsServer() as cups:
        cups.tool(["lpadmin", "-p", "office", "-E", "-v",
                   "file:" + os.path.join(cups.root, "out", "office.ps"),
                   "-m", "drv:///sample.drv/generic.ppd"])
        with cs.Proxy(cups) as proxy:
            proxy.swallow_documents = True
            took = ctrl_c_time(korvel, proxy, lambda: cups.jobs_not_completed("office") != [])
            cs.wait_for(lambda: cups.jobs_not_completed("office") == [], 20, "the cancel")
    return took


def row(what, runs, limit):
    median = statistics.median(runs)
    print("| {} | {} | {:.2f} s | {:.2f} s | {} s | {} |".format(
        what, ", ".join("{:.2f}".format(r) for r in runs), median, max(runs), limit,
        "yes" if max(runs) <= limit else "no"))


def main():
    korvel = os.path.abspath(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    print("| wait | runs | median | max | limit | met |")
    print("|---|---|---:|---:|---:|---|")
    row("message with its cause, a server that never answers (cups:office)",
        [message_time(korvel, cs.SilentServer, "cups:office", "does not answer")
         for _ in range(n)], 6.5)
    row("message, no KORVEL_PRINTER and a server that never answers (the look for a default "
        "destination gives up; the build's device cannot print a picture)",
        [message_time(korvel, cs.SilentServer, None, "cannot print a picture")
         for _ in range(n)], 1.5)
    row("message with its cause, a server that asks for a password",
        [message_time(korvel, cs.PasswordServer, "cups:office", "asks for a password")
         for _ in range(n)], 5.0)
    row("end after Ctrl-C, a server that never answers", [ctrl_c_silent(korvel)
                                                          for _ in range(n)], 0.5)
    row("end after Ctrl-C, a job open on a real cupsd whose document never arrives",
        [ctrl_c_open_job(korvel) for _ in range(n)], 0.5)


if __name__ == "__main__":
    main()
