"""`korvel relationship` against GRAMPS's own relationship calculator, on
GRAMPS's example tree.

GRAMPS imports its example tree into a database of a GRAMPSHOME in a
temporary directory (the machine's own GRAMPS setup is never touched) and
exports it as GEDCOM; korvel reads that GEDCOM file.  For many pairs of
people (cousins of several degrees, removed, half relations, siblings,
aunts and nephews, direct lines, and people not related at all), the
nearest common ancestors and the generations from each person up to them
that `korvel relationship --format tsv` gives must be those that GRAMPS's
calculator (gramps.gen.relationship.get_relationship_calculator, the one
the Relationship Calculator tool uses) finds through birth parents.

The pairs are chosen among the descendants of the tree's people, with a
fixed seed, so that every kind of relation is tried."""

import os
import random
import shutil
import subprocess
import sys
import tempfile

# The kinds of relation tried, and how many pairs of each at most.
PER_KIND = 6
SEED = 1871

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gedcom"))
# GRAMPS's example tree and running GRAMPS, as the Ahnentafel test has them.
from test_gramps_ahnentafel import example_tree, fail, gramps  # noqa: E402


def gedcom_order(path):
    """The INDI ids in file order (RIN r is the r-th one: GRAMPS's ids
    include I0000, which the import cannot keep as a RIN)."""
    order = []
    with open(path, encoding="utf-8-sig") as f:
        for line in f:
            parts = line.rstrip("\r\n").split(" ", 2)
            if parts[0] == "0" and len(parts) > 2 and parts[2] == "INDI":
                order.append(parts[1].strip("@"))
    return order


class Tree:
    """GRAMPS's database through its Python API."""

    def __init__(self, db):
        from gramps.gen.relationship import get_relationship_calculator
        self.db = db
        self.calculator = get_relationship_calculator()
        self.calculator.set_depth(200)
        self.ids = {}
        self.handles = {}
        for person in db.iter_people():
            self.ids[person.handle] = person.gramps_id
            self.handles[person.gramps_id] = person.handle

    def person(self, pid):
        return self.db.get_person_from_handle(self.handles[pid])

    def children(self, pid):
        found = []
        for family_handle in self.person(pid).get_family_handle_list():
            family = self.db.get_family_from_handle(family_handle)
            for ref in family.get_child_ref_list():
                found.append(self.ids[ref.ref])
        return found

    def birth_parents(self, pid):
        """The birth parents of each parent family, in GRAMPS's order."""
        from gramps.gen.lib import ChildRefType
        person = self.person(pid)
        families = []
        for family_handle in person.get_parent_family_handle_list():
            family = self.db.get_family_from_handle(family_handle)
            father = mother = None
            for ref in family.get_child_ref_list():
                if ref.ref != person.handle:
                    continue
                if family.father_handle and ref.get_father_relation() == ChildRefType.BIRTH:
                    father = self.ids[family.father_handle]
                if family.mother_handle and ref.get_mother_relation() == ChildRefType.BIRTH:
                    mother = self.ids[family.mother_handle]
            families.append((father, mother))
        return families

    def ancestors(self, pid):
        """The person and every birth ancestor."""
        found = {pid}
        todo = [pid]
        while todo:
            for family in self.birth_parents(todo.pop()):
                for parent in family:
                    if parent and parent not in found:
                        found.add(parent)
                        todo.append(parent)
        return found

    def line(self, pid, rel, fam):
        """The people on a line of GRAMPS's calculator: `rel` "f" and "m"
        from the person up, `fam` the parent family taken at each step."""
        people = [pid]
        for step, (kind, family) in enumerate(zip(rel, fam)):
            if isinstance(family, list):
                family = family[0]
            father, mother = self.birth_parents(people[-1])[family]
            people.append(father if kind == "f" else mother)
        return people

    def relations(self, pid1, pid2):
        """GRAMPS's common ancestors of the two, through birth parents: the
        raw relations (ancestor, generations from pid1, generations from
        pid2, whether one of the two lines meets no other common ancestor
        before it), and the couples of its collapsed relations.  None for
        children of a family without parents, which GRAMPS calls siblings
        with no common ancestor."""
        data, _ = self.calculator.get_relationship_distance_new(
            self.db, self.person(pid1), self.person(pid2),
            all_families=True, all_dist=True, only_birth=True)
        if data[0][0] == -1:
            return [], set()
        common = self.ancestors(pid1) & self.ancestors(pid2)
        raw = []
        for _, handle, rel1, fam1, rel2, fam2 in data:
            if not handle or rel1.endswith(self.calculator.REL_SIBLING):
                return None, None
            ancestor = self.ids[handle]
            clean = any(not (set(self.line(pid, rel, fam)[:-1]) & common)
                        for pid, rel, fam in ((pid1, rel1, fam1), (pid2, rel2, fam2)))
            raw.append((ancestor, len(rel1), len(rel2), clean))
        couples = set()
        for rel in self.calculator.collapse_relations(data):
            if len(rel[1]) == 2:
                couples.add((frozenset(self.ids[h] for h in rel[1]), len(rel[2]), len(rel[4])))
        return raw, couples


def kind_of(raw, couples):
    """The kind of relation of the nearest of GRAMPS's relations: direct,
    siblings, aunt or nephew, cousins (degree, removed), each with "half"
    for a single ancestor."""
    if not raw:
        return ("unrelated",)
    ancestor, g1, g2, _ = min(raw, key=lambda e: (e[1] + e[2], e[1], e[0]))
    half = not any(ancestor in ids and (a, b) == (g1, g2) for ids, a, b in couples)
    if g1 == 0 or g2 == 0:
        return ("direct", min(g1 + g2, 4))
    if g1 == 1 and g2 == 1:
        return ("siblings", half)
    if g1 == 1 or g2 == 1:
        return ("aunt or nephew", min(max(g1, g2), 3), half)
    return ("cousins", min(g1, g2) - 1, min(abs(g1 - g2), 3), half)


def candidate_pairs(tree, rng):
    """Pairs of descendants of the tree's people, direct lines among them,
    and a few pairs at random."""
    pids = sorted(tree.handles)
    pairs = []
    for anchor in rng.sample(pids, 400):
        # Descendants of the anchor, with their generation below it.
        below = {anchor: 0}
        frontier = [anchor]
        for depth in range(1, 7):
            nxt = []
            for pid in frontier:
                for child in tree.children(pid):
                    if child not in below:
                        below[child] = depth
                        nxt.append(child)
            frontier = nxt
        descendants = sorted(below)
        if len(descendants) < 2:
            continue
        for _ in range(6):
            a, b = rng.sample(descendants, 2)
            pairs.append((a, b))
        pairs.append((anchor, rng.choice(descendants[1:] if descendants[0] == anchor
                                         else descendants)))
    for _ in range(40):
        pairs.append(tuple(rng.sample(pids, 2)))
    return pairs


def korvel_rows(korvel, ged, order, pid1, pid2):
    result = subprocess.run([korvel, "relationship", ged, "@{}@".format(pid1), "@{}@".format(pid2),
                             "--format", "tsv"], capture_output=True, timeout=60)
    out = result.stdout.decode()
    rows = set()
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) != 4:
            fail("korvel relationship {} {}: a line that is not 4 fields: {!r}".format(
                pid1, pid2, line))
        ids = frozenset(order[int(r) - 1] for r in fields[0].split("+"))
        rows.add((ids, int(fields[1]), int(fields[2])))
    return result.returncode, rows, out, result.stderr.decode(errors="replace")


def compare(pid1, pid2, raw, couples, status, rows, out):
    """korvel's nearest common ancestors are GRAMPS's common ancestors that
    one of the two reaches by a line meeting no other common ancestor
    (GRAMPS also lists ancestors whose two lines pass through two different
    nearer common ancestors, such as those of both parents of two siblings
    whose parents are cousins: korvel does not, as they are not the
    nearest).  For each, korvel's generations must be those of GRAMPS's
    shortest such pair of lines, and korvel's couples GRAMPS's."""
    what = "{} and {}: korvel {} / GRAMPS {}".format(
        pid1, pid2, sorted((sorted(i), a, b) for i, a, b in rows), sorted(raw))
    if not raw:
        if status != 1 or rows:
            fail("not related by GRAMPS, but korvel answered {}: {}\n{}".format(status, what, out))
        return
    if status != 0:
        fail("korvel's exit status {} for related people: {}".format(status, what))
    expected = {}
    for ancestor, g1, g2, clean in raw:
        if not clean:
            continue
        best = expected.get(ancestor)
        if best is None or g1 + g2 < best[0]:
            expected[ancestor] = (g1 + g2, {(g1, g2)})
        elif g1 + g2 == best[0]:
            best[1].add((g1, g2))
    got = {}
    for ids, g1, g2 in rows:
        for ancestor in ids:
            if ancestor in got:
                fail("korvel lists {} twice: {}".format(ancestor, what))
            got[ancestor] = (g1, g2)
    if set(got) != set(expected):
        fail("the nearest common ancestors differ: " + what)
    for ancestor, counts in got.items():
        if counts not in expected[ancestor][1]:
            fail("the generations up to {} differ: {}".format(ancestor, what))
    for ids, g1, g2 in rows:
        if len(ids) == 2 and (ids, g1, g2) not in couples:
            fail("GRAMPS does not see the couple {}: {}".format(sorted(ids), what))
    for ids, g1, g2 in couples:
        if all(got.get(a) == (g1, g2) for a in ids) and (ids, g1, g2) not in rows:
            fail("korvel does not give the couple {} as one: {}".format(sorted(ids), what))


def check_sibling_term(tree, pid1, pid2, out):
    """Siblings whose four birth parents are known: korvel's term is a
    half-sibling's exactly when GRAMPS's sibling type is half."""
    calc = tree.calculator
    kind = calc.get_sibling_type(tree.db, tree.person(pid1), tree.person(pid2))
    if kind not in (calc.NORM_SIB, calc.HALF_SIB_FATHER, calc.HALF_SIB_MOTHER):
        return
    term = out.splitlines()[0].split("\t")[3]
    if term.startswith("half-") != (kind != calc.NORM_SIB):
        fail("{} and {}: korvel says {!r}, GRAMPS's sibling type is {}".format(
            pid1, pid2, term, kind))


def main():
    korvel = sys.argv[1]
    if shutil.which("gramps") is None:
        fail("gramps is not installed (tools/install-test-deps.sh installs it)")
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        os.mkdir(home)
        env = dict(os.environ, GRAMPSHOME=home, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("DISPLAY", None)
        gramps(env, "-C", "example", "-i", example_tree())
        ged = os.path.join(work, "example.ged")
        gramps(env, "-O", "example", "-e", ged)
        order = gedcom_order(ged)

        # GRAMPS's Python API reads its databases from GRAMPSHOME, which
        # must be set before the module is loaded.
        os.environ.update(GRAMPSHOME=home, HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        from gramps.gen.db.utils import open_database
        db = open_database("example", force_unlock=True)
        try:
            tree = Tree(db)
            rng = random.Random(SEED)
            tried = {}
            checked = 0
            for pid1, pid2 in candidate_pairs(tree, rng):
                if pid1 == pid2:
                    continue
                raw, couples = tree.relations(pid1, pid2)
                if raw is None:
                    continue  # siblings without parents: no ancestor to compare
                kind = kind_of(raw, couples)
                if tried.get(kind, 0) >= PER_KIND:
                    continue
                tried[kind] = tried.get(kind, 0) + 1
                status, rows, out, err = korvel_rows(korvel, ged, order, pid1, pid2)
                if status not in (0, 1):
                    fail("korvel relationship {} {} ended with {}:\n{}".format(
                        pid1, pid2, status, err))
                compare(pid1, pid2, raw, couples, status, rows, out)
                if kind[0] == "siblings":
                    check_sibling_term(tree, pid1, pid2, out)
                checked += 1
        finally:
            db.close()
        kinds = sorted(tried, key=str)
        needed = [("cousins", 1, 0, False), ("cousins", 1, 1, False), ("cousins", 2, 0, False),
                  ("siblings", False), ("siblings", True), ("direct", 1), ("direct", 2),
                  ("unrelated",)]
        missing = [k for k in needed if k not in tried]
        if missing:
            fail("no pair of these kinds was found to try: {}".format(missing))
        if not any(k[0] in ("cousins", "aunt or nephew") and k[-1] for k in tried):
            fail("no half cousin, aunt or nephew was found to try")
        print("{} pairs agree with GRAMPS, of {} kinds: {}".format(checked, len(kinds), kinds))
    print("ok")


if __name__ == "__main__":
    main()
