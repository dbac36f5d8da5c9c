"""A setting the program does not know ends the run before the title: one
line on standard error naming the variable, exit status 2, nothing on
standard output and nothing read from the input.

Run as: python3 test_settings.py KORVEL [KORVEL_MKDB]"""

import os
import subprocess
import sys


def main():
    korvel = sys.argv[1]
    for name, value in (("KORVEL_REPORT_ENCODING", "latin1"), ("KORVEL_PRINTER", "lp0"),
                        ("KORVEL_PRINTER", "cups:my printer")):
        env = dict(os.environ, **{name: value})
        r = subprocess.run([korvel], input=b"sample\n\n8\nQ", capture_output=True, env=env,
                           timeout=30)
        err = r.stderr.decode()
        if r.returncode != 2 or r.stdout or err.count("\n") != 1 or name not in err:
            print("FAIL: {}={}: status {}, stdout {!r}, stderr {!r}".format(
                name, value, r.returncode, r.stdout[:200], err))
            sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
