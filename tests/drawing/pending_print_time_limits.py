"""`korvel pedigree --print` against a CUPS server that accepts connections and
never answers (a hung cupsd, a firewall that swallows the replies): the
command must give up within a few seconds with the printer's message and
status 1, as the dialogue's printing does, instead of waiting for as long
as the server hangs.  Without KORVEL_PRINTER the look for CUPS's default
destination must give up after about a second and go on to the build's
device (which cannot print a picture: status 1 and its message).

Not yet part of the suite (its name does not begin with test_): the
picture's print job still waits 30 s on each CUPS call.  Run as:
python3 pending_print_time_limits.py KORVEL"""

import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))


def silent_server():
    """A listening socket that takes every connection and never answers."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    held = []

    def accept():
        while True:
            try:
                conn, _ = listener.accept()
            except OSError:
                return
            held.append(conn)

    threading.Thread(target=accept, daemon=True).start()
    return listener, held


def main():
    korvel = sys.argv[1]
    listener, held = silent_server()
    port = listener.getsockname()[1]
    failed = False
    try:
        for setting, limit, words in (("cups:office", 15, "does not answer"),
                                      (None, 5, "cannot print a picture")):
            env = dict(os.environ, CUPS_SERVER="127.0.0.1:{}".format(port))
            env.pop("KORVEL_PRINTER", None)
            if setting:
                env["KORVEL_PRINTER"] = setting
            started = time.monotonic()
            try:
                r = subprocess.run([korvel, "pedigree", SAMPLE, "1", "--print"], env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=limit + 60)
                status, err = r.returncode, r.stderr.decode("utf-8", "replace")
            except subprocess.TimeoutExpired:
                status, err = None, "(killed after {} s)".format(limit + 60)
            took = time.monotonic() - started
            if status != 1 or words not in err or took > limit:
                failed = True
                print("FAIL: KORVEL_PRINTER={}: status {} after {:.1f} s (at most {} s), "
                      "{!r}".format(setting, status, took, limit, err))
    finally:
        listener.close()
        for conn in held:
            conn.close()
    if failed:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
