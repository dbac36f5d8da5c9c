"""Reading a PAF 2 database and KORVEL's ancestor index from Python, and
running the real korvel binary through a pipe, for the GEDCOM tests.

The record layouts are those the charts read: INDIV2.DAT 92-byte records,
MARR2.DAT 28-byte records, NAME2.DAT 21-byte records (record 1 of each a
header), KORVEL.IDX 12-byte entries of a little-endian double (the
Ahnentafel number) and a little-endian single (the RIN)."""

import os
import struct
import subprocess


def find_file(directory, name):
    """The file of `directory` whose name matches `name` ignoring case."""
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    raise FileNotFoundError(os.path.join(directory, name))


def read_bytes(directory, name):
    with open(find_file(directory, name), "rb") as f:
        return f.read()


class Database:
    def __init__(self, directory):
        self.indiv = read_bytes(directory, "indiv2.dat")
        self.marr = read_bytes(directory, "marr2.dat")
        self.names = read_bytes(directory, "name2.dat")
        self.highest_rin = int(self.indiv[1:11].decode("ascii").strip() or 0)

    def piece(self, link):
        """The stored text of a piece (blanks at the end removed), "" for 0."""
        if link == 0:
            return ""
        record = self.names[21 * link:21 * link + 21]
        return record[2:19].rstrip(b" ").decode("cp437")

    def person(self, rin):
        """The fields of individual `rin` that the charts read."""
        r = self.indiv[92 * rin:92 * rin + 92]
        links = lambda offset, n: [struct.unpack_from("<H", r, offset + 2 * i)[0] for i in range(n)]
        return {
            "surname": self.piece(links(0, 1)[0]),
            "given1": self.piece(links(2, 1)[0]),
            "given2": self.piece(links(4, 1)[0]),
            "sex": r[10:11],
            "birth": r[11:15].hex(),
            "birthPlace": [self.piece(l) for l in links(15, 3)],
            "death": r[35:39].hex(),
            "deathPlace": [self.piece(l) for l in links(39, 3)],
            "ownMarriage": links(76, 1)[0],
            "parentsMarriage": links(78, 1)[0],
        }

    def marriage_count(self):
        return len(self.marr) // 28 - 1

    def marriage(self, mrin):
        r = self.marr[28 * mrin:28 * mrin + 28]
        husband, wife = struct.unpack_from("<HH", r, 0)
        return {
            "husband": husband,
            "wife": wife,
            "date": r[6:10].hex(),
            "place": [self.piece(struct.unpack_from("<H", r, 10 + 2 * i)[0]) for i in range(3)],
        }

    def is_empty(self, rin):
        return self.indiv[92 * rin:92 * rin + 92] == bytes(92)


def read_index(directory):
    data = read_bytes(directory, "korvel.idx")
    return [struct.unpack_from("<df", data, i) for i in range(0, len(data) - 11, 12)]


def build_index(korvel, directory, base_rin, generations):
    """Runs korvel through a pipe: the data path, a new index for
    `base_rin` over `generations` generations, then Q.  Returns the index
    as (Ahnentafel number, RIN) pairs."""
    for entry in os.listdir(directory):
        if entry.lower() == "korvel.idx":
            os.remove(os.path.join(directory, entry))
    answers = "{}/\n{}\n{}\nQ".format(directory, base_rin, generations)
    subprocess.run([korvel], input=answers.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    return [(int(n), int(r)) for n, r in read_index(directory)]


def ahnentafel_report(korvel, directory, base_rin, generations):
    """The AHNENTAF.TXT that korvel writes for a new index."""
    for entry in os.listdir(directory):
        if entry.lower() in ("korvel.idx", "ahnentaf.txt"):
            os.remove(os.path.join(directory, entry))
    answers = "{}/\n{}\n{}\nADQK".format(directory, base_rin, generations)
    subprocess.run([korvel], input=answers.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    return read_bytes(directory, "AHNENTAF.TXT")


def descent_report(korvel, directory, ancestor_rin, descendant_rin, generations=53):
    """The DESCDAT.TXT that korvel writes for the line from `ancestor_rin`
    down to `descendant_rin` (both chosen by RIN and accepted), over a new
    index of the descendant."""
    build_index(korvel, directory, descendant_rin, generations)
    for entry in os.listdir(directory):
        if entry.lower() == "descdat.txt":
            os.remove(os.path.join(directory, entry))
    answers = "{}/\nED{}\nY{}\nYDThe line\nQK".format(directory, ancestor_rin, descendant_rin)
    subprocess.run([korvel], input=answers.encode(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    return read_bytes(directory, "descdat.txt")
