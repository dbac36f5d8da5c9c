"""From the path prompt through an index build to Q at the chart menu, in a
real terminal.  The database is written here byte by byte: individual 1 has
parents 2 and 3 (marriage 1), 2 has parents 4 and 5 (marriage 2).  Three
generations give the entries 1 to 5; the index stays on disk after Q."""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyharness as h  # noqa: E402


def write_database(path):
    indiv = bytearray(92 * 6)
    indiv[1:3] = b" 5"
    for rin, mrin in ((1, 1), (2, 2)):
        struct.pack_into("<h", indiv, 92 * rin + 78, mrin)
    marr = bytearray(28 * 3)
    struct.pack_into("<hh", marr, 28 * 1, 2, 3)
    struct.pack_into("<hh", marr, 28 * 2, 4, 5)
    with open(os.path.join(path, "INDIV2.DAT"), "wb") as f:
        f.write(indiv)
    with open(os.path.join(path, "MARR2.DAT"), "wb") as f:
        f.write(marr)


def test_build_then_quit(korvel):
    run = h.Run(korvel)
    try:
        data = h.make_data_dir(run.workdir)
        write_database(data)
        run.wait_for_text("Enter drive:", timeout=5)
        run.send(data.encode() + b"\r")
        row, col = run.wait_for_text("Enter base RIN  <ENTER> IF 1 : ", timeout=5)
        h.check(col == 15 and run.is_bright(row, 15 + len("Enter base ")),
                "the base RIN prompt should start at column 15 with RIN bright:\n" + run.dump())
        run.send(b"\r")
        row, col = run.wait_for_text("Enter Number of Generations ", timeout=5)
        h.check(col == 15, "the generations prompt should start at column 15:\n" + run.dump())
        run.send(b"3\r")
        row, col = run.wait_for_text("<D>escendant chart or <A>hnentafel or <Q>uit ? ", timeout=5)
        h.check(row == 1 and col == 15 and run.is_bright(1, 16) and run.is_bright(1, 38),
                "the chart menu should stand on row 1 from column 15:\n" + run.dump())
        run.send(b"q")
        status = run.wait_exit(timeout=5)
        h.check(status == 0, "Q at the menu should end with status 0, not {}".format(status))
        with open(os.path.join(data, "korvel.idx"), "rb") as f:
            index = f.read()
        expected = b"".join(struct.pack("<df", n, r) for n, r in
                            ((1, 1), (2, 2), (3, 3), (4, 4), (5, 5)))
        h.check(index == expected, "KORVEL.IDX holds {!r}".format(index))
    finally:
        run.close()


if __name__ == "__main__":
    h.main([test_build_then_quit])
