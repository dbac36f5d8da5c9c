"""How long the program waits for a CUPS server that misbehaves.

Runs the program in a pseudo-terminal (the pty harness of tests/pty)
against servers of its own (tests/cups/cupsserver.py): one that takes
connections and never answers, one that asks for a password, and a real
cupsd behind a way that stops answering in the middle of a job.  Prints a
Markdown section for bench/RESULTS.md.

    python3 bench/cups_waits.py <korvel> <korvel_mkdb> [runs]

Needs root (cupsd) for the middle-of-a-job figure; the others need no
server at all."""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "cups"))
import cupsserver as cs  # noqa: E402

NO_ANSWER = "the CUPS server does not answer"
PASSWORD = "the CUPS server asks for a password"


def title_time(korvel, server):
    begun = time.monotonic()
    run = cs.chart_run(korvel, server)
    try:
        run.wait_for_text("Enter drive:", timeout=60)
        return time.monotonic() - begun
    finally:
        run.close()


def report_time(korvel, mkdb, server, text, root):
    data = cs.make_database(mkdb, "smith_family.txt", os.path.join(root, "smith"))
    for name in os.listdir(data):
        if name.lower() == "korvel.idx":
            os.remove(os.path.join(data, name))
    run = cs.chart_run(korvel, server, printer="cups:laser")
    try:
        cs.to_menu(run, data, 3)
        begun = time.monotonic()
        cs.ahnentafel_to_printer(run)
        run.wait_for_text(text, timeout=300)
        return time.monotonic() - begun
    finally:
        run.close()


def ctrl_c_time(korvel, mkdb, server, root):
    data = cs.make_database(mkdb, "smith_family.txt", os.path.join(root, "smith"))
    for name in os.listdir(data):
        if name.lower() == "korvel.idx":
            os.remove(os.path.join(data, name))
    run = cs.chart_run(korvel, server, printer="cups:laser")
    try:
        cs.to_menu(run, data, 3)
        cs.ahnentafel_to_printer(run)
        time.sleep(1.5)
        run.send(b"\x03")
        begun = time.monotonic()
        run.wait_exit(timeout=300)
        return time.monotonic() - begun
    finally:
        run.close()


def mid_job_time(korvel, mkdb):
    with cs.CupsServer() as cups:
        cups.add_raw_queue("laser")
        data = os.path.join(cups.root, "wide")
        cs.subprocess.run([mkdb, "--synthetic", "wide", data], check=True,
                          capture_output=True, timeout=120)
        with cs.Proxy(cups) as proxy:
            run = cs.chart_run(korvel, proxy, printer="cups:laser")
            try:
                cs.to_menu(run, data, 12)
                proxy.freeze_after(100000)
                cs.ahnentafel_to_printer(run)
                run.wait_for_text(NO_ANSWER, timeout=300)
                return time.monotonic() - proxy.frozen_at
            finally:
                run.close()
                proxy.thaw()


def main():
    korvel, mkdb = (os.path.abspath(a) for a in sys.argv[1:3])
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    rows = []

    def measure(label, limit, once, count=runs):
        times = [once() for _ in range(count)]
        rows.append((label, times, limit))

    class NoServer:
        socket = cs.h.NO_CUPS_SERVER

    measure("title, no CUPS server at all (for comparison)", None,
            lambda: title_time(korvel, NoServer()))
    with cs.SilentServer() as silent:
        measure("title, a CUPS server that takes connections and never answers", 1.0,
                lambda: title_time(korvel, silent))
        measure("printer report with its cause, a server that never answers", 5.0 + 0.5,
                lambda: report_time(korvel, mkdb, silent, NO_ANSWER, silent.root))
        measure("end of the program after Ctrl-C in a wait for that server", 0.5,
                lambda: ctrl_c_time(korvel, mkdb, silent, silent.root))
    with cs.PasswordServer() as server:
        measure("printer report with its cause, a server that asks for a password", 5.0,
                lambda: report_time(korvel, mkdb, server, PASSWORD, server.root))
    if os.geteuid() == 0 and os.access(cs.CUPSD, os.X_OK):
        measure("printer report with its cause, from the server's stop in the middle of a job "
                "(a 12-generation chart to a raw queue)", 5.0 + 0.5,
                lambda: mid_job_time(korvel, mkdb), count=max(1, runs // 2))

    print("## Waiting for a CUPS server")
    print()
    print("Each figure: `bench/cups_waits.py`, the program in a pseudo-terminal against a server "
          "of its own; the time from the program's start (title), from the key P of the "
          "printer choice (report), from the server's stop (middle of a job) or from Ctrl-C "
          "(end) until the screen shows it. The limit of each CUPS call is 5 s; the start-up "
          "look for a default destination gives up after 0.8 s.")
    print()
    print("| wait | runs | median | max | limit | met |")
    print("|---|---|---:|---:|---:|---|")
    for label, times, limit in rows:
        worst = max(times)
        met = "" if limit is None else ("yes" if worst <= limit else "NO")
        limit_text = "" if limit is None else "{:.1f} s".format(limit)
        print("| {} | {} | {:.2f} s | {:.2f} s | {} | {} |".format(
            label, ", ".join("{:.2f}".format(t) for t in times), statistics.median(times), worst,
            limit_text, met))
    print()


if __name__ == "__main__":
    main()
