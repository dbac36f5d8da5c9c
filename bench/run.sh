#!/usr/bin/env bash
# The benchmarks in one command (make bench): builds Release, runs the Google
# Benchmarks (which make their own full-scale databases), makes the same
# databases with korvel_mkdb, times the whole program driven through a pipe
# with /usr/bin/time -v (wall time, CPU time, peak memory), checks that a
# program waiting at a prompt uses no CPU, and writes bench/RESULTS.md.
#
#   bench/run.sh                     everything
#   REPETITIONS=3 bench/run.sh       fewer repetitions of each benchmark
#   BENCH_BUILD=dir bench/run.sh     another build directory
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BENCH_BUILD:-build-bench}
REPETITIONS=${REPETITIONS:-5}
RESULTS=bench/RESULTS.md

if [ ! -x /usr/bin/time ]; then
  echo "Installing the Debian package time (for /usr/bin/time -v)"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq time
fi

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target korvel korvel_mkdb korvel_bench

WORK=$(mktemp -d "${TMPDIR:-/tmp}/korvel-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# --- Google Benchmarks -------------------------------------------------------
BENCH_CMD="$BUILD/bench/korvel_bench --benchmark_repetitions=$REPETITIONS \
--benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true"
echo "== $BENCH_CMD"
# Its databases go under $WORK too, so that they are removed even when the
# run is cut short.
# shellcheck disable=SC2086
TMPDIR="$WORK" $BENCH_CMD --benchmark_out="$WORK/bench.json" --benchmark_out_format=json

# --- the databases for the whole-program runs -------------------------------------
for kind in wide deep surname pedigree; do
  "$BUILD/korvel_mkdb" --synthetic "$kind" "$WORK/$kind" | tee "$WORK/$kind.txt"
done
DEEPEST=$(sed -n 's/.*deepest ancestor RIN \([0-9]*\).*/\1/p' "$WORK/deep.txt")

# timed NAME ANSWERS [DIR]: runs the program with ANSWERS on a pipe, the
# screen to /dev/null, and notes the figures (and the size of DIR's index).
TIMINGS="$WORK/timings.tsv"
: >"$TIMINGS"
timed() {
  local name=$1 answers=$2 dir=${3:-} status=0
  printf '%s' "$answers" | /usr/bin/time -v -o "$WORK/time.txt" "$BUILD/korvel" >/dev/null \
    || status=$?
  note_time "$name" "$status" "$dir"
}
# timed_command NAME COMMAND...: the same for a command of its own.
timed_command() {
  local name=$1 status=0
  shift
  /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>&1 || status=$?
  note_time "$name" "$status" ""
}
note_time() {
  local name=$1 status=$2 dir=$3 out="$WORK/time.txt" size=""
  local wall user sys rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time.*: //p' "$out")
  user=$(sed -n 's/.*User time (seconds): //p' "$out")
  sys=$(sed -n 's/.*System time (seconds): //p' "$out")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out")
  [ -n "$dir" ] && size=$(stat -c %s "$dir/korvel.idx")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$wall" "$user" "$sys" "$rss" "$status" \
    "$size" >>"$TIMINGS"
  echo "$name: wall $wall, user $user s, sys $sys s, peak RSS $rss KB, exit $status"
}

# Index builds of growing size: the time grows with the entries, the memory
# must not.
for g in 20 30 40 45 50 53; do
  rm -f "$WORK/deep/korvel.idx"
  timed "index build, deep, $g generations" "$(printf '%s\n\n%s\nQ' "$WORK/deep/" "$g")" \
    "$WORK/deep"
done
rm -f "$WORK/wide/korvel.idx"
timed "index build, wide, 16 generations" "$(printf '%s\n\n16\nQ' "$WORK/wide/")" "$WORK/wide"

# The Ahnentafel chart to the disk (E: existing index, A, D: disk file; Q
# and K at the end), on the 53-generation index and on one of 50.
timed "Ahnentafel chart, deep, 53 generations" "$(printf '%s\nEADQK' "$WORK/deep/")" "$WORK/deep"
rm -f "$WORK/deep/korvel.idx"
printf '%s\n\n50\nQ' "$WORK/deep/" | "$BUILD/korvel" >/dev/null
timed "Ahnentafel chart, deep, 50 generations" "$(printf '%s\nEADQK' "$WORK/deep/")" "$WORK/deep"
# The same with the screen going to a terminal: a pseudo-terminal that
# script(1) reads and throws away.
if command -v script >/dev/null; then
  printf '%s\nEADQK' "$WORK/deep/" >"$WORK/answers"
  start=$(date +%s.%N)
  script -qec "$BUILD/korvel < '$WORK/answers'" /dev/null >/dev/null || true
  end=$(date +%s.%N)
  TERMINAL_CHART=$(python3 -c "print(f'{$end - $start:.2f}')")
  echo "Ahnentafel chart, deep, 50 generations, screen on a pseudo-terminal: $TERMINAL_CHART s"
fi

# The Ahnentafel chart of the 380-person pedigree for 20 generations
# (1,048,575 entries) to the disk, the screen to a pipe (a transcript).
printf '%s\n\n20\nQ' "$WORK/pedigree/" | "$BUILD/korvel" >/dev/null
timed "Ahnentafel chart, pedigree, 20 generations" "$(printf '%s\nEADQK' "$WORK/pedigree/")" \
  "$WORK/pedigree"

# The same chart with the screen in a real terminal emulator (tmux) against
# the screen on a pipe, under the load of other chart runs: bench/terminal.sh
# (its own databases on a tmpfs), the section of RESULTS.md from there.
BENCH_BUILD="$BUILD" bench/terminal.sh "$WORK/terminal.md"

# The descent-line chart from the deepest ancestor down to RIN 1 (both by
# RIN, Y to each), to the disk with a title; Q and K at the end.
rm -f "$WORK/deep/korvel.idx"
printf '%s\n\n53\nQ' "$WORK/deep/" | "$BUILD/korvel" >/dev/null
timed "descent-line chart, deep, RIN $DEEPEST to RIN 1" \
  "$(printf '%s\nED%s\nY1\nYDLongest line\nQK' "$WORK/deep/" "$DEEPEST")" "$WORK/deep"

# The name search over 65,535 individuals for the only Smith, Zebedee (the
# last RIN), then RIN 1 as descendant: no line, Q, Q, K.
printf '%s\n\n1\nQ' "$WORK/surname/" | "$BUILD/korvel" >/dev/null
timed "name search, surname, SMITH Zebedee" \
  "$(printf '%s\nED\n\nSmith\nZebedee\nY1\nYQQK' "$WORK/surname/")" "$WORK/surname"

# The GEDCOM export of the wide database's 65,535 individuals as a command
# (korvel export DIR FILE), and the import of that file into a new
# directory (korvel import FILE DIR: 65,535 individuals, 32,767 marriages).
timed_command "korvel export, wide (65,535 individuals)" \
  "$BUILD/korvel" export "$WORK/wide/" "$WORK/wide.ged"
EXPORT_BYTES=$(stat -c %s "$WORK/wide.ged")
timed_command "korvel import, wide (65,535 individuals)" \
  "$BUILD/korvel" import "$WORK/wide.ged" "$WORK/imported"
# The same tree with CR line ends only (old Macintosh programs), and with
# notes of CONT and CONC lines (every tenth person 20 lines, every 6,554th a
# note of 5,000 lines), as bench/import_bench.cc makes them.
tr '\n' '\r' <"$WORK/wide.ged" >"$WORK/wide-cr.ged"
python3 - "$WORK/wide.ged" "$WORK/wide-notes.ged" <<'NOTES'
import sys
person = 0
with open(sys.argv[1], encoding="utf-8", newline="\n") as f, \
        open(sys.argv[2], "w", encoding="utf-8", newline="\n") as out:
    for line in f:
        out.write(line)
        if not (line.startswith("0 @I") and line.endswith("@ INDI\n")):
            continue
        person += 1
        lines = 5000 if person % 6554 == 1 else 20 if person % 10 == 0 else 0
        if lines:
            out.write(f"1 NOTE Notes on person {person}, as a program keeps a research log\n")
            for k in range(lines):
                tag = "2 CONT" if k % 4 else "2 CONC"
                out.write(f"{tag} line {k} of the note, with some words of text as notes have\n")
NOTES
rm -rf "$WORK/imported"
timed_command "korvel import, wide, CR line ends" \
  "$BUILD/korvel" import "$WORK/wide-cr.ged" "$WORK/imported"
rm -rf "$WORK/imported"
timed_command "korvel import, wide, notes of CONT lines" \
  "$BUILD/korvel" import "$WORK/wide-notes.ged" "$WORK/imported"

# The chart commands, from the databases' directories and from the wide
# database's GEDCOM export, their output to /dev/null.
timed_command "korvel ahnentafel, pedigree, 20 generations (1,048,575 entries)" \
  "$BUILD/korvel" ahnentafel "$WORK/pedigree" 1 --generations 20
timed_command "korvel ahnentafel, wide, 16 generations, PAF directory" \
  "$BUILD/korvel" ahnentafel "$WORK/wide" 1 --generations 16
timed_command "korvel ahnentafel, wide, 16 generations, GEDCOM file" \
  "$BUILD/korvel" ahnentafel "$WORK/wide.ged" 1 --generations 16
timed_command "korvel descent, deep, RIN $DEEPEST to RIN 1" \
  "$BUILD/korvel" descent "$WORK/deep" "$DEEPEST" 1 --title "Longest line"
# The drawn charts: the ten-generation pedigree PDF (1,023 boxes on 273
# pages) and the ten-generation fan chart of the wide database, as commands.
timed_command "korvel pedigree, wide, 10 generations, PDF (1,023 boxes, 273 pages)" \
  "$BUILD/korvel" pedigree "$WORK/wide/" 1 --generations 10 --output "$WORK/pedigree.pdf"
timed_command "korvel pedigree --fan, wide, 10 generations, PDF" \
  "$BUILD/korvel" pedigree "$WORK/wide/" 1 --generations 10 --fan --output "$WORK/fan.pdf"
# korvel find over the surname database's 65,535 SMITHs: every one listed,
# and the one Zebedee; korvel relationship of the base of the 53-generation
# pedigree and its deepest ancestor (reached along thousands of lines).
timed_command "korvel find, surname, all 65,535 SMITHs listed" \
  "$BUILD/korvel" find "$WORK/surname/" smith
timed_command "korvel find, surname, SMITH Zebedee" \
  "$BUILD/korvel" find "$WORK/surname/" zebedee smith
timed_command "korvel relationship, deep, RIN 1 and RIN $DEEPEST" \
  "$BUILD/korvel" relationship "$WORK/deep/" 1 "$DEEPEST"
# korvel find as a whole process, by hyperfine when it is installed
# (FIND_RUNS runs of each), and the minor page faults of one run of each:
# the start, the surname database read into memory (INDIV2.DAT is 6 MB, so
# every copy of it costs some 1,500 faults), the search, the lines written.
FIND_JSON=""
FIND_FAULTS=""
if command -v hyperfine >/dev/null; then
  FIND_JSON="$WORK/find.json"
  hyperfine -N --style none --warmup 3 --runs "${FIND_RUNS:-30}" --export-json "$FIND_JSON" \
    -n "all 65,535 SMITHs listed" "$BUILD/korvel find $WORK/surname/ smith" \
    -n "the one SMITH Zebedee" "$BUILD/korvel find $WORK/surname/ zebedee smith" >/dev/null
  for name in "smith" "zebedee smith"; do
    # shellcheck disable=SC2086
    faults=$(/usr/bin/time -f %R "$BUILD/korvel" find "$WORK/surname/" $name 2>&1 >/dev/null)
    FIND_FAULTS="$FIND_FAULTS $faults"
  done
  echo "korvel find, whole process: see $FIND_JSON; minor page faults$FIND_FAULTS"
fi

# --- waiting costs no CPU ----------------------------------------------------------
# idle_ticks ANSWERS: starts the program on a pipe that stays open after
# ANSWERS, reads its CPU time (user + system clock ticks) from /proc after
# 1 s and again after 5 s.
idle_ticks() {
  local fifo="$WORK/idle.fifo"
  rm -f "$fifo" && mkfifo "$fifo"
  (printf '%s' "$1"; sleep 8) >"$fifo" &
  local feeder=$!
  "$BUILD/korvel" <"$fifo" >/dev/null &
  local pid=$!
  sleep 1
  local a b
  a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep 4
  b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$feeder" 2>/dev/null || true
  wait "$feeder" 2>/dev/null || true
  echo "$a $b"
}
IDLE_PATH=$(idle_ticks "")
IDLE_MENU=$(idle_ticks "$(printf '%s\nE' "$WORK/deep/")")
TICK=$(getconf CLK_TCK)
echo "CPU ticks (1/$TICK s) at 1 s and 5 s: path prompt $IDLE_PATH, chart menu $IDLE_MENU"

# --- waits for a CUPS server that misbehaves (servers of the benchmark's own) ------
if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import pyte, pexpect' 2>/dev/null; then
  echo "== bench/cups_waits.py"
  /usr/bin/python3 bench/cups_waits.py "$BUILD/korvel" "$BUILD/korvel_mkdb" \
    >"$WORK/cups_waits.md" || rm -f "$WORK/cups_waits.md"
  echo "== bench/print_pdf_waits.py"
  {
    printf '%s\n\n' '## Waiting for a CUPS server: `korvel pedigree --print`'
    printf '%s\n\n' "Each figure: \`bench/print_pdf_waits.py\` (5 runs), the command against a server of its own; the time from its start until it ends with its message (the sample's chart of RIN 1 is drawn first, some 0.03 s), or from Ctrl-C (SIGINT to its process group) until it has ended with status 130. It shares the dialogue's CUPS job: 5 s for each call, 0.8 s for the look for a default destination."
    /usr/bin/python3 bench/print_pdf_waits.py "$BUILD/korvel"
  } >"$WORK/print_pdf_waits.md" || rm -f "$WORK/print_pdf_waits.md"
fi

# --- RESULTS.md ----------------------------------------------------------------
COMPILER=$(c++ --version | head -1)
BENCHMARK_VERSION=$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || echo unknown)
export WORK RESULTS BENCH_CMD TICK IDLE_PATH IDLE_MENU REPETITIONS COMPILER BENCHMARK_VERSION
export TERMINAL_CHART=${TERMINAL_CHART:-}
export EXPORT_BYTES=${EXPORT_BYTES:-} FIND_JSON FIND_FAULTS FIND_RUNS=${FIND_RUNS:-30}
python3 - <<'EOF'
import json, os, platform, re, subprocess, datetime

work = os.environ["WORK"]
with open(f"{work}/bench.json") as f:
    bench = json.load(f)

medians = {}
runs = sorted((b for b in bench["benchmarks"] if b.get("aggregate_name") == "median"),
              key=lambda b: (b["family_index"], b["per_family_instance_index"]))
for b in runs:
    medians[b["run_name"].replace("/real_time", "")] = b

def ms(name):
    return medians[name]["real_time"]  # the benchmarks report milliseconds

def cpu_model():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    return platform.processor()

def mem_total():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemTotal"):
                return f"{int(line.split()[1]) / 1024 / 1024:.1f} GiB"
    return "?"

out = []
w = out.append
w("# Benchmark results")
w("")
w("Written by `bench/run.sh` (`make bench`); run it again to reproduce the figures.")
w("")
w(f"- Date: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}")
w(f"- Machine: {os.cpu_count()} CPUs (nproc {subprocess.check_output(['nproc']).decode().strip()}), "
  f"{cpu_model()}, {mem_total()} memory, {platform.system()} {platform.release()}")
w(f"- Load average at the end: {open('/proc/loadavg').read().split()[:3]}")
w(f"- Build: CMake Release (-O3), {os.environ['COMPILER']}; Google Benchmark {os.environ['BENCHMARK_VERSION']} "
  f"(Debian's library reports itself as a {bench['context'].get('library_build_type', '?')} build; "
  f"that concerns the library's own code, not the code measured)")
w("")
w("## Google Benchmarks")
w("")
w(f"Command: `{os.environ['BENCH_CMD']}`")
w("")
w("Each figure is the median of the repetitions, wall time; program and baseline run interleaved "
  "in the same process, on databases made by the benchmark in a temporary directory. The program "
  "runs on the scripted console with its screen written as the transcript that a file or a pipe "
  "gets (the bytes counted); the baselines write the same rows (80 columns, trailing blanks "
  "removed, LF ends) to /dev/null as the screen's copy.")
w("")
w("| benchmark | median time | figures |")
w("|---|---:|---|")
for name, b in medians.items():
    figures = []
    for key in ("entries", "entries/s", "report MB", "output MB", "individuals", "individuals/s",
                "file MB", "candidates", "candidates/s", "pieces", "pieces found",
                "output bytes", "boxes"):
        if key in b:
            v = b[key]
            figures.append(f"{key} {v/1e6:.2f}M" if v >= 1e6 else f"{key} {v:,.0f}" if v >= 100 else f"{key} {v:.1f}")
    w(f"| {name} | {b['real_time']:.2f} ms | {', '.join(figures)} |")
w("")
w("## Targets (ratios in the same run)")
w("")
w("| target | program | baseline | ratio | limit | met |")
w("|---|---:|---:|---:|---:|---|")
def target(label, program, baseline, limit):
    if program not in medians or baseline not in medians:
        return
    p, b = ms(program), ms(baseline)
    r = p / b
    w(f"| {label} | {p:.1f} ms | {b:.1f} ms | {r:.2f} | {limit:.1f} | {'yes' if r <= limit else 'NO'} |")
target("index build, deep, 53 generations (2.5M entries): at least half the baseline's speed",
       "BM_IndexBuild/deep_53", "BM_IndexBuildBaseline/deep_53", 2.0)
target("index build, wide, 16 generations (65,535 entries): at least half the baseline's speed",
       "BM_IndexBuild/wide_16", "BM_IndexBuildBaseline/wide_16", 2.0)
target("Ahnentafel chart to the disk, screen as a pipe's transcript, deep, 50 generations (1.19M entries): within 3 times the baseline",
       "BM_AhnentafelChart/deep_50", "BM_AhnentafelChartBaseline/deep_50", 3.0)
target("Ahnentafel chart to the disk, screen as a pipe's transcript, pedigree, 20 generations (1,048,575 entries): as fast as the baseline",
       "BM_AhnentafelChart/pedigree_20", "BM_AhnentafelChartBaseline/pedigree_20", 1.0)
target("name search pass over 65,535 individuals (for information; no target)",
       "BM_NameSearch/surname", "BM_NameSearchBaseline/surname", float("inf"))
w("")
w("## Targets (times)")
w("")
w("| target | median time | limit | met |")
w("|---|---:|---:|---|")
def limit(label, name, limit_ms):
    if name not in medians:
        return
    t = ms(name)
    w(f"| {label} | {t:.1f} ms | {limit_ms:.0f} ms | {'yes' if t <= limit_ms else 'NO'} |")
limit("Ahnentafel chart of 1,048,575 entries (pedigree, 20 generations) to the disk, screen as a pipe's transcript",
      "BM_AhnentafelChart/pedigree_20", 300)
limit("Ahnentafel chart of 1,048,575 entries (pedigree, 20 generations) on a memory volume, no report, screen as a pipe's transcript",
      "BM_AhnentafelChartInMemory/pedigree_20_neither", 300)
limit("Ahnentafel chart of 1,048,575 entries (pedigree, 20 generations) on a memory volume, the report in memory too",
      "BM_AhnentafelChartInMemory/pedigree_20", 300)
limit("korvel find listing all 65,535 SMITHs (surname), the whole command in the process: "
      "the directory read, the search, the lines written", "BM_FindCommand/surname_all", 50)
limit("GEDCOM export of 65,535 individuals (wide), files read and the file written",
      "BM_Export/wide", 500)
limit("GEDCOM import of 65,535 individuals and 32,767 marriages (wide), the file read and the "
      "three files written", "BM_Import/wide", 500)
limit("GEDCOM import of the same with CR line ends only (wide_cr)", "BM_Import/wide_cr", 500)
limit("GEDCOM import of the same with notes of CONT lines (wide_notes: every tenth person 20 "
      "lines, ten notes of 5,000 lines)", "BM_Import/wide_notes", 500)
limit("name search: the pieces of a typed surname and first name collected from 65,534 pieces, "
      "every one a spelling of the surname (17 letters, 16 of them accented), the tree a chain",
      "BM_NamePieces/every_piece_named", 20)
limit("name search: the same pieces, none of them the typed name (each differs in its last letter)",
      "BM_NamePieces/no_piece_named", 20)
limit("korvel ahnentafel, 1,048,575 entries (pedigree, 20 generations): the directory read, the "
      "index's entries made as the chart lists them, the chart written", "BM_AhnentafelCommand/pedigree_20", 300)
for kind in ("deep", "pedigree", "wide", "surname"):
    limit(f"korvel descent, the longest line of the {kind} database (surname: no line, searched "
          f"in vain)" if kind == "surname" else
          f"korvel descent, the longest line of the {kind} database",
          f"BM_DescentCommand/{kind}", 100)
if "BM_AhnentafelCommand/wide_16_gedcom" in medians and "BM_AhnentafelCommand/wide_16_paf" in medians:
    extra = ms("BM_AhnentafelCommand/wide_16_gedcom") - ms("BM_AhnentafelCommand/wide_16_paf")
    w(f"| korvel ahnentafel from the 65,535-person GEDCOM file, more than from its PAF directory "
      f"(wide, 16 generations: {ms('BM_AhnentafelCommand/wide_16_gedcom'):.1f} ms against "
      f"{ms('BM_AhnentafelCommand/wide_16_paf'):.1f} ms) | {extra:.1f} ms | 500 ms | "
      f"{'yes' if extra <= 500 else 'NO'} |")
limit("`korvel pedigree` PDF of 10 generations (wide: 1,023 boxes over 273 pages), source read, "
      "drawn and written", "BM_PedigreeCommand/pdf_10", 500)
limit("`korvel pedigree --fan` of 10 generations (wide: 1,023 segments), source read, drawn and "
      "written", "BM_PedigreeCommand/fan_10", 500)
w("")
w("## The whole program through a pipe")
w("")
w("Each run: `printf '<answers>' | /usr/bin/time -v build-bench/korvel > /dev/null`, on the "
  "databases made by `korvel_mkdb --synthetic wide|deep|surname|pedigree DIR`; the screen is "
  "written as the transcript that a file or a pipe gets. Peak memory is the maximum "
  "resident set size.")
w("")
w("| run | wall | user | system | peak RSS | exit | KORVEL.IDX |")
w("|---|---:|---:|---:|---:|---:|---:|")
builds = []
pedigree_rss = None
with open(f"{work}/timings.tsv") as f:
    for line in f:
        name, wall, user, sys_, rss, status, size = (line.rstrip("\n").split("\t") + [""] * 7)[:7]
        size_text = f"{int(size):,} bytes ({int(size)//12:,} entries)" if size.strip().isdigit() else ""
        w(f"| {name} | {wall} | {user} s | {sys_} s | {int(rss)/1024:.1f} MB | {status} | {size_text} |")
        if name.startswith("index build, deep") and size.strip().isdigit():
            builds.append((int(size) // 12, int(rss) / 1024))
        if name == "Ahnentafel chart, pedigree, 20 generations":
            pedigree_rss = int(rss) / 1024
w("")
if builds:
    w(f"Peak memory of the index builds from {min(builds)[0]:,} to {max(builds)[0]:,} entries: "
      f"{min(r for _, r in builds):.1f} to {max(r for _, r in builds):.1f} MB.")
    w("")
imports = []
with open(f"{work}/timings.tsv") as f:
    for line in f:
        fields = line.rstrip("\n").split("\t")
        if fields[0].startswith("korvel import"):
            imports.append((fields[0], int(fields[4]) / 1024))
if imports:
    w("Peak memory of the imports of 65,535 individuals, limit 100 MB: " +
      "; ".join(f"{name[len('korvel import, '):]} {rss:.1f} MB ({'met' if rss <= 100 else 'NOT met'})"
                for name, rss in imports) + ".")
    w("")
if pedigree_rss is not None:
    w(f"Peak memory of the Ahnentafel chart of the pedigree database (1,048,575 entries): "
      f"{pedigree_rss:.1f} MB, limit 8 MB: {'met' if pedigree_rss <= 8 else 'NOT met'}.")
    w("")
if os.environ.get("EXPORT_BYTES"):
    w(f"`korvel export` of the wide database wrote {int(os.environ['EXPORT_BYTES']):,} bytes of GEDCOM.")
    w("")
if os.environ.get("TERMINAL_CHART"):
    w(f"The Ahnentafel chart of the 50-generation index with the screen going to a pseudo-terminal "
      f"(run under `script -qec`, whose output goes to /dev/null): {os.environ['TERMINAL_CHART']} s wall.")
    w("")
if os.path.exists(f"{work}/terminal.md"):
    with open(f"{work}/terminal.md") as f:
        out.extend(f.read().rstrip("\n").split("\n"))
    w("")
if os.environ.get("FIND_JSON"):
    with open(os.environ["FIND_JSON"]) as f:
        found = json.load(f)["results"]
    faults = os.environ.get("FIND_FAULTS", "").split()
    w("## korvel find as a whole process")
    w("")
    w(f"`hyperfine -N --warmup 3 --runs {os.environ['FIND_RUNS']}` on `build-bench/korvel find DIR "
      "smith` and `build-bench/korvel find DIR zebedee smith` over the surname database "
      "(65,535 people; INDIV2.DAT 6.0 MB), the lines to /dev/null: the process's start, the "
      "three files read into memory, the search and the lines written. Page faults: the minor "
      "faults of one run of each (`/usr/bin/time -f %R`).")
    w("")
    w("| run | mean | σ | min | max | minor page faults | limit | met |")
    w("|---|---:|---:|---:|---:|---:|---:|---|")
    for i, r in enumerate(found):
        fault_text = f"{int(faults[i]):,}" if i < len(faults) and faults[i].isdigit() else "?"
        mean = r["mean"] * 1000
        limited = i == 0  # the target is for every one of the 65,535 listed
        w(f"| {r['command']} | {mean:.1f} ms | {r['stddev'] * 1000:.1f} ms | "
          f"{r['min'] * 1000:.1f} ms | {r['max'] * 1000:.1f} ms | {fault_text} | "
          f"{'50 ms' if limited else '-'} | {('yes' if mean <= 50 else 'NO') if limited else '-'} |")
    w("")
w("## Waiting at a prompt")
w("")
tick = int(os.environ["TICK"])
for label, key in (("the path prompt (a line being read)", "IDLE_PATH"),
                   ("the chart menu (a key awaited)", "IDLE_MENU")):
    a, b = (int(x) for x in os.environ[key].split())
    w(f"- At {label}: CPU time {a} ticks after 1 s, {b} ticks after 5 s "
      f"(1 tick = 1/{tick} s): {'no CPU used while waiting' if b == a else f'{(b - a) / tick:.2f} s of CPU in 4 s of waiting'}.")
w("")
for section in ("cups_waits.md", "print_pdf_waits.md"):
    if os.path.exists(f"{work}/{section}"):
        with open(f"{work}/{section}") as f:
            out.extend(f.read().rstrip("\n").split("\n"))
        w("")
with open(os.environ["RESULTS"], "w") as f:
    f.write("\n".join(out))
print(f"wrote {os.environ['RESULTS']}")
EOF
