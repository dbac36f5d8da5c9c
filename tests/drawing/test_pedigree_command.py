"""`korvel pedigree` as a person would look at what it makes: the PDF's
pages read back with pdftotext (every person on the expected page, in the
expected order, the continuation pages starting with the person again),
every page rendered by pdftoppm, the SVG parsed as XML and opened by
headless Chromium (boxes and segments where the SVG puts them, in their
colours, names as text elements), the PNG read back; and the command
line's errors.

The persons a chart should hold come from `korvel ahnentafel` of the same
source, which lists each ancestor's Ahnentafel number and name.

Run as: python3 test_pedigree_command.py KORVEL KORVEL_MKDB"""

import math
import os
import resource
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))
ELLIPSIS = "\u2026"
SVG = "{http://www.w3.org/2000/svg}"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(korvel, *arguments, env=None):
    r = subprocess.run([korvel] + list(arguments), stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=120, env=env)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def ancestors(korvel, source, generations):
    """{Ahnentafel number: name} of RIN 1, from the text chart."""
    status, out, err = run(korvel, "ahnentafel", source, "1", "--generations", str(generations))
    check(status == 0, "ahnentafel failed: " + err)
    names = {}
    for line in out.decode("utf-8").splitlines():
        m = re.match(r"^ (\d+)  (.*) \(\d+\)  ?b:", line)
        if m:
            names[int(m.group(1))] = m.group(2)
    return names


def shown(line, name):
    """The line shows the name, whole or cut with an ellipsis."""
    if line == name:
        return True
    return line.endswith(ELLIPSIS) and len(line) > 1 and name.startswith(line[:-1].rstrip(", "))


def expect_in_order(lines, names, what):
    """Each name of `names` on a line of its own, in this order."""
    at = 0
    for name in names:
        while at < len(lines) and not shown(lines[at], name):
            at += 1
        check(at < len(lines), "{}: {!r} is missing or out of order in:\n{}".format(
            what, name, "\n".join(lines)))
        at += 1


def page_numbers(root, depth):
    for j in range(depth):
        for k in range(1 << j):
            yield (root << j) + k


def all_page_lines(path):
    out = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", path, "-"], capture_output=True,
                         check=True).stdout.decode("utf-8")
    pages = out.split("\f")
    return [[line.strip() for line in page.split("\n") if line.strip()] for page in pages]


def test_ten_generations_in_pages_of_five(korvel, work):
    wide = os.path.join(work, "wide")
    out = os.path.join(work, "ten.pdf")
    status, _, err = run(korvel, "pedigree", wide, "1", "--generations", "10", "--output", out)
    check(status == 0, "pedigree failed: " + err)
    names = ancestors(korvel, wide, 10)
    check(len(names) == 1023, "the text chart should list 1023 ancestors, not {}".format(len(names)))
    check(pictures.pdf_pages(out) == 273, "ten generations: 1 + 16 + 256 pages")
    pages = all_page_lines(out)
    # Page 1: generations 1 to 5; pages 2 to 17: the 16 persons of
    # generation 5 again, with four generations each; pages 18 to 273: the
    # 256 of generation 9 with their parents.
    plan = [(1, 5)] + [(n, 5) for n in range(16, 32)] + [(n, 2) for n in range(256, 512)]
    for index, (root, depth) in enumerate(plan):
        lines = pages[index]
        what = "page {}".format(index + 1)
        expect_in_order(lines, [names[n] for n in page_numbers(root, depth)], what)
        if index > 0:
            from_page = 1 if index < 17 else 2 + (root - 256) // 16
            check("continued from page {}: no. {} {}".format(from_page, root, names[root]) in lines
                  or any(l.startswith("continued from page {}: no. {} ".format(from_page, root))
                         for l in lines),
                  "{} should say it continues no. {} from page {}:\n{}".format(
                      what, root, from_page, "\n".join(lines[:3])))
    check(pages[0][0] == "Pedigree chart of " + names[1], "page 1 names the person: " + pages[0][0])
    check(pages[0][1] == "10 generations, page 1 of 273", "page 1 says how many: " + pages[0][1])
    # The persons of generation 5 on page 1 carry the numbers of their pages.
    for label in ["p. {}".format(p) for p in range(2, 18)]:
        check(label in pages[0], "page 1 should send the reader on with " + label)
    # Every page renders.
    rendered = os.path.join(work, "pages")
    os.mkdir(rendered)
    subprocess.run(["pdftoppm", "-r", "12", "-png", out, os.path.join(rendered, "p")], check=True,
                   capture_output=True)
    files = sorted(os.listdir(rendered))
    check(len(files) == 273, "pdftoppm rendered {} pages of 273".format(len(files)))
    for name in (files[0], files[1], files[-1]):
        with open(os.path.join(rendered, name), "rb") as f:
            picture = pictures.read_png(f.read())
        dark = sum(1 for y in range(picture.height) for x in range(picture.width)
                   if sum(picture.pixel(x, y)) < 450)
        check(dark > 50, "page {} renders blank".format(name))


def test_sample_pedigree_collapse_and_continuation(korvel, work):
    out = os.path.join(work, "sample.pdf")
    status, _, err = run(korvel, "pedigree", SAMPLE, "thomas edward harrow", "--generations", "8",
                         "--paper", "letter", "--output", out)
    check(status == 0, "pedigree by name failed: " + err)
    names = ancestors(korvel, SAMPLE, 8)
    pages = all_page_lines(out)
    first = pages[0]
    expect_in_order(first, [names[n] for n in page_numbers(1, 5) if n in names], "page 1")
    # John Harrow and Isabel Ortega stand at 16/17 and again at 22/23.
    check("= 16" in first and "= 17" in first, "page 1 should mark 22 and 23:\n" + "\n".join(first))
    check(first.index("= 16") < first.index("22"), "the mark belongs to 22's box")
    # Page 2 continues number 16 and starts with that person.
    check("p. 2" in first, "the first continued person should point to page 2")
    check(any(l.startswith("continued from page 1: no. 16 ") for l in pages[1]), "\n".join(pages[1]))
    expect_in_order(pages[1], [names[n] for n in page_numbers(16, 4) if n in names], "page 2")
    size = subprocess.run(["pdfinfo", out], capture_output=True, text=True).stdout
    check("612 x 792" in size, "--paper letter gives letter pages:\n" + size)
    # The same chart from the sample's GEDCOM export, the person by its id.
    ged = os.path.join(work, "sample.ged")
    check(run(korvel, "export", SAMPLE, ged)[0] == 0, "export failed")
    out2 = os.path.join(work, "gedcom.pdf")
    status, _, err = run(korvel, "pedigree", ged, "@I1@", "--generations", "8", "--paper", "letter",
                         "--output", out2)
    check(status == 0, "pedigree of a GEDCOM file failed: " + err)
    check(all_page_lines(out2) == pages, "the GEDCOM source gives other pages")


def svg_tree(data):
    try:
        return ET.fromstring(data)
    except ET.ParseError as e:
        raise Failure("the SVG is not well-formed XML: {}".format(e))


def near(a, b, tolerance=12):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def test_svg_pedigree_in_chromium(korvel, work):
    status, data, err = run(korvel, "pedigree", SAMPLE, "1", "--format", "svg", "--output", "-")
    check(status == 0, "svg to standard output failed: " + err)
    root = svg_tree(data)
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    names = ancestors(korvel, SAMPLE, 5)
    for name in names.values():
        check(any(shown(t, name) for t in texts), "no text element shows " + name)
    boxes = {r.get("id"): r for r in root.iter(SVG + "rect") if r.get("class") == "p"}
    check(set(boxes) == {"b{}".format(n) for n in names},
          "person boxes {} for the ancestors {}".format(sorted(boxes), sorted(names)))
    path = os.path.join(work, "pedigree.svg")
    with open(path, "wb") as f:
        f.write(data)
    width, height = math.ceil(float(root.get("width"))), math.ceil(float(root.get("height")))
    shot = pictures.chromium_screenshot(path, width, height, work)
    fill = (0xf7, 0xf5, 0xeb)
    for box_id, rect in boxes.items():
        x, y = float(rect.get("x")), float(rect.get("y"))
        w, h = float(rect.get("width")), float(rect.get("height"))
        # Just inside the right edge, where no text reaches, the box's fill;
        # inside, the dark ink of its texts; just right of it, the paper.
        edge = shot.pixel(int(x + w - 2), int(y + h / 2))
        check(near(edge, fill), "box {}: {} at its right edge, not its fill".format(box_id, edge))
        ink = sum(1 for px in range(int(x + 3), int(x + w - 3)) for py in range(int(y + 3), int(y + h - 3))
                  if sum(shot.pixel(px, py)) < 300)
        check(ink > 20, "box {} shows no text in Chromium".format(box_id))
        beyond = shot.pixel(min(width - 1, int(x + w + 3)), int(y + 2))
        check(near(beyond, (255, 255, 255)), "box {}: {} right of it".format(box_id, beyond))


def segment_geometry(d):
    """(centre, inner, outer, from, to) of a segment's path, in page
    coordinates and radians anticlockwise with y up."""
    nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", d)]
    ax, ay, outer = nums[0], nums[1], nums[2]
    bx, by = nums[7], nums[8]
    if len(nums) > 11:
        inner = nums[11]
    else:
        inner = 0.0
    return (ax, ay), (bx, by), inner, outer


def test_svg_fan_in_chromium(korvel, work):
    path = os.path.join(work, "fan.svg")
    status, _, err = run(korvel, "pedigree", SAMPLE, "1", "--fan", "--output", path)
    check(status == 0, "fan failed: " + err)
    with open(path, "rb") as f:
        root = svg_tree(f.read())
    names = ancestors(korvel, SAMPLE, 6)
    segments = {p.get("id"): p for p in root.iter(SVG + "path")}
    check(set(segments) == {"n{}".format(n) for n in names},
          "segments {} for ancestors {}".format(sorted(segments), sorted(names)))
    texts = ["".join(t.itertext()) for t in root.iter(SVG + "text")]
    for n, name in names.items():
        if n < 16:
            check(name in texts, "{} should be whole in the fan's first four generations".format(name))
        elif n < 64 and n not in (22, 23):
            check(any(t.startswith(name.split(",")[0][:3]) or t.startswith("= ") for t in texts),
                  "no text element for " + name)
    # Each later appearance of a collapsed ancestor is marked.
    check(any(t.startswith("= 16  ") for t in texts), "22 should be marked '= 16' in the fan")
    # The centre from the base person's half disc: "M right A r r ... L cx cy".
    d1 = re.findall(r"-?\d+(?:\.\d+)?", segments["n1"].get("d"))
    centre = (float(d1[-2]), float(d1[-1]))
    width, height = math.ceil(float(root.get("width"))), math.ceil(float(root.get("height")))
    shot = pictures.chromium_screenshot(path, width, height, work)
    for n in names:
        if n == 1:
            continue
        start, end, inner, outer = segment_geometry(segments["n{}".format(n)].get("d"))
        a0 = math.atan2(centre[1] - start[1], start[0] - centre[0])
        a1 = math.atan2(centre[1] - end[1], end[0] - centre[0])
        # Close to the inner edge and the segment's far end, where no name
        # is written: the segment's own fill, blue on the father's side
        # (left), red on the mother's.
        r = inner + 2.5
        a = a0 + (a1 - a0) * 0.1 if n >= 4 else (a0 + a1) / 2
        px, py = int(centre[0] + r * math.cos(a)), int(centre[1] - r * math.sin(a))
        colour = shot.pixel(px, py)
        fill = hex_colour(segments["n{}".format(n)].get("fill"))
        check(near(colour, fill, 16), "segment {} shows {} at ({}, {}), not its fill {}".format(
            n, colour, px, py, fill))
        mothers = (n >> (n.bit_length() - 2)) & 1
        check((colour[0] > colour[2]) == bool(mothers),
              "segment {} is on the {} side but coloured {}".format(
                  n, "mother's" if mothers else "father's", colour))
        check((px < centre[0]) != bool(mothers), "segment {} on the wrong side".format(n))


def test_png_and_empty_boxes(korvel, work):
    status, data, err = run(korvel, "pedigree", SAMPLE, "1", "--format", "png", "--output", "-")
    check(status == 0, "png failed: " + err)
    picture = pictures.read_png(data)
    check(picture.width > 1000 and picture.height > 1000, "png of {}x{}".format(picture.width,
                                                                                picture.height))
    check(near(picture.pixel(2, 2), (255, 255, 255), 0), "the picture's paper is white")
    # Désirée Lefebvre's father is unknown: no box 14 without --empty-boxes.
    for flag, wanted in (([], set()), (["--empty-boxes"], {"b14", "b28", "b29"})):
        status, data, err = run(korvel, "pedigree", SAMPLE, "1", "--format", "svg", "--output", "-",
                                *flag)
        check(status == 0, "svg failed: " + err)
        empty = {r.get("id") for r in svg_tree(data).iter(SVG + "rect") if r.get("class") == "e"}
        check(wanted <= empty and (empty or not wanted),
              "{}: empty boxes {}, wanted at least {}".format(flag, sorted(empty), sorted(wanted)))
        if not flag:
            check(not empty, "no empty boxes without --empty-boxes")
    status, data, err = run(korvel, "pedigree", SAMPLE, "1", "--fan", "--format", "svg",
                            "--output", "-", "--empty-boxes")
    empty = {p.get("id") for p in svg_tree(data).iter(SVG + "path") if p.get("class") == "e"}
    check("n14" in empty, "the fan's unknown ancestors get empty segments: " + str(sorted(empty)))


def test_command_line_errors(korvel, work):
    out = os.path.join(work, "x.pdf")
    cases = [
        (["pedigree", SAMPLE, "1"], 2, "--output"),
        (["pedigree", SAMPLE, "1", "--output", os.path.join(work, "chart.txt")], 2, ".pdf, .svg or .png"),
        (["pedigree", SAMPLE, "1", "--output", "-"], 2, "--format"),
        (["pedigree", SAMPLE, "1", "--format", "gif", "--output", "-"], 2, "pdf, svg or png"),
        (["pedigree", SAMPLE, "1", "--fan", "--generations", "11", "--output", out], 2, "1 to 10"),
        (["pedigree", SAMPLE, "1", "--generations", "17", "--output", out], 2, "1 to 16"),
        (["pedigree", SAMPLE, "1", "--generations", "0", "--output", out], 2, "1 to 16"),
        (["pedigree", SAMPLE, "1", "--paper", "a3", "--output", out], 2, "a4 or letter"),
        (["pedigree", SAMPLE, "1", "--print", "--format", "svg"], 2, "--print"),
        (["pedigree", SAMPLE, "zebedee nobody", "--output", out], 1, "no one"),
        (["pedigree", os.path.join(work, "nowhere"), "1", "--output", out], 1, ""),
        (["pedigree", SAMPLE, "1", "--output", os.path.join(work, "no", "dir", "x.pdf")], 1,
         "cannot write"),
    ]
    for arguments, wanted, words in cases:
        status, output, err = run(korvel, *arguments)
        check(status == wanted, "{}: status {}, not {} ({})".format(arguments, status, wanted, err))
        check(words in err and err.startswith("korvel: "), "{}: message {!r}".format(arguments, err))
        check(not os.path.exists(out), "{} left a file".format(arguments))
    # A file that cannot be written whole: the cause, and nothing cut short
    # left behind; a link to a device named as FILE stays, as does the device.
    r = subprocess.run([korvel, "pedigree", SAMPLE, "1", "--output", out], capture_output=True,
                       timeout=60, stdin=subprocess.DEVNULL,
                       preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096)))
    check(r.returncode == 1 and b"File too large" in r.stderr and not os.path.exists(out),
          "beyond the size limit: {} {!r}, file left: {}".format(r.returncode, r.stderr,
                                                               os.path.exists(out)))
    if os.path.exists("/dev/full") and stat.S_ISCHR(os.stat("/dev/full").st_mode):
        link = os.path.join(work, "full.svg")
        os.symlink("/dev/full", link)
        status, output, err = run(korvel, "pedigree", SAMPLE, "1", "--output", link)
        check(status == 1 and "No space left on device" in err, "full: {} {}".format(status, err))
        check(os.path.islink(link) and stat.S_ISCHR(os.stat("/dev/full").st_mode),
              "a failed --output removed a link to a device")
    # FILE that is the SOURCE itself is refused and left as it was.
    ged = os.path.join(work, "tree.svg")
    subprocess.run([korvel, "export", SAMPLE, ged], check=True)
    with open(ged, "rb") as f:
        before = f.read()
    status, output, err = run(korvel, "pedigree", ged, "@I1@", "--output", ged)
    with open(ged, "rb") as f:
        check(status == 1 and "is a file that the chart is read from" in err and f.read() == before,
              "--output SOURCE: {} {}".format(status, err))
    status, output, err = run(korvel, "pedigree", "--help")
    check(status == 0 and b"--fan" in output and b"--empty-boxes" in output, "pedigree --help")
    # A printer device cannot print a picture.
    env = dict(os.environ, KORVEL_PRINTER=os.path.join(work, "lp0"))
    status, output, err = run(korvel, "pedigree", SAMPLE, "1", "--print", env=env)
    check(status == 1 and "cannot print a picture" in err, "device printer: {} {}".format(status, err))
    # A printer setting the program does not know: one line, status 2.
    env = dict(os.environ, KORVEL_PRINTER="lp0")
    status, output, err = run(korvel, "pedigree", SAMPLE, "1", "--print", env=env)
    check(status == 2 and "KORVEL_PRINTER=lp0" in err and err.count("\n") == 1,
          "unknown printer setting: {} {}".format(status, err))


def main():
    korvel, mkdb = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = 0
    for test in (test_ten_generations_in_pages_of_five, test_sample_pedigree_collapse_and_continuation,
                 test_svg_pedigree_in_chromium, test_svg_fan_in_chromium, test_png_and_empty_boxes,
                 test_command_line_errors):
        work = tempfile.mkdtemp(prefix="korvel-pedigree-")
        try:
            if test is test_ten_generations_in_pages_of_five:
                subprocess.run([mkdb, "--synthetic", "wide", os.path.join(work, "wide")], check=True,
                               capture_output=True)
            test(korvel, work)
            print("PASS", test.__name__)
        except Failure as e:
            failed += 1
            print("FAIL", test.__name__ + ":", e)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
