#!/usr/bin/env bash
# The Ahnentafel chart of the pedigree database for 20 generations (1,048,575
# entries, a 130 MB report) with the screen in a real terminal emulator
# against the same run with the screen on a pipe.  bench/run.sh runs it; on
# its own:
#
#   bench/terminal.sh [SECTION.md]    the figures, and the RESULTS.md section
#                                     written to SECTION.md when given
#
# tmux runs in a server of its own (its own socket, no configuration file), a
# window of 80 x 25; the program's wall time is taken inside the window, and
# its CPU time (user and system) with /usr/bin/time.  The pipe run sends the
# screen to /dev/null.  The two are interleaved, TERMINAL_RUNS of each
# (default 15), after one pair of warm-up runs that is shown but not counted
# (the first runs after the load starts meet a machine that is still settling).
# Meanwhile TERMINAL_LOAD workers (default 4) run the same chart on pipes over
# and over, each on a copy of its own, as the load of a test run would.
#
# The databases, the reports and the load's copies are on a tmpfs (/dev/shm
# when it has room, else TMPDIR, which the section then says): each run writes
# 130 MB and the load some hundreds of MB a second, and on a disk the page
# cache's writeback of those reports, not the terminal, made the spread of
# both columns.  The terminal's own cost (tmux reading and drawing, the
# kernel's terminal processing) stays in the tmux column.
#
# The target: every tmux run within 1.2 times the pipe's median.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BENCH_BUILD:-build-bench}
RUNS=${TERMINAL_RUNS:-15}
LOAD=${TERMINAL_LOAD:-4}
SECTION=${1:-}

command -v tmux >/dev/null || { echo "tmux is not installed: no terminal benchmark"; exit 0; }
if [ ! -x "$BUILD/korvel" ] || [ ! -x "$BUILD/korvel_mkdb" ]; then
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD" -j "$(nproc)" --target korvel korvel_mkdb
fi
BUILD=$(cd "$BUILD" && pwd)

# Room for the database and index (13 MB) and 130 MB of report for each of
# the 1 + LOAD copies, with a margin.
NEED_KB=$(((LOAD + 1) * 300 * 1024))
BASE=${TMPDIR:-/tmp}
PLACE="on disk (${BASE}; no tmpfs with room)"
if [ -d /dev/shm ] && [ -w /dev/shm ] &&
  [ "$(df -Pk /dev/shm | awk 'NR == 2 { print $4 }')" -gt "$NEED_KB" ]; then
  BASE=/dev/shm
  PLACE="on a tmpfs (/dev/shm)"
fi
WORK=$(mktemp -d "$BASE/korvel-terminal-XXXXXX")
# The server's socket in the work directory: tmux leaves it behind.
TMUX_SOCKET="$WORK/tmux.socket"
LOAD_PIDS=""
stop_load() {
  for pid in $LOAD_PIDS; do kill "$pid" 2>/dev/null || true; done
  for pid in $LOAD_PIDS; do wait "$pid" 2>/dev/null || true; done
  LOAD_PIDS=""
}
trap 'stop_load; tmux -S "$TMUX_SOCKET" kill-server 2>/dev/null || true; rm -rf "$WORK"' EXIT

"$BUILD/korvel_mkdb" --synthetic pedigree "$WORK/pedigree" >/dev/null
printf '%s\n\n20\nQ' "$WORK/pedigree/" | "$BUILD/korvel" >/dev/null
printf '%s\nEADQK' "$WORK/pedigree/" >"$WORK/pedigree.answers"

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Each prints "WALL_MS USER_MS SYSTEM_MS": the CPU times from /usr/bin/time
# (hundredths of a second), around the program alone in both cases.
cpu_ms() { awk '{ printf "%d %d", $1 * 1000 + 0.5, $2 * 1000 + 0.5 }' "$1"; }
tmux_once() {
  rm -f "$WORK/tmux.time" "$WORK/tmux.cpu"
  tmux -S "$TMUX_SOCKET" -f /dev/null new-session -d -x 80 -y 25 \
    "a=\$(date +%s%N); /usr/bin/time -f '%U %S' -o '$WORK/tmux.cpu' '$BUILD/korvel' \
< '$WORK/pedigree.answers'; b=\$(date +%s%N); \
echo \$(( (b - a) / 1000000 )) > '$WORK/tmux.time'; tmux -S '$TMUX_SOCKET' wait-for -S korvel-done"
  tmux -S "$TMUX_SOCKET" wait-for korvel-done
  tmux -S "$TMUX_SOCKET" kill-server 2>/dev/null || true
  echo "$(cat "$WORK/tmux.time") $(cpu_ms "$WORK/tmux.cpu")"
}
pipe_once() {
  local a b
  a=$(now_ms)
  /usr/bin/time -f '%U %S' -o "$WORK/pipe.cpu" "$BUILD/korvel" <"$WORK/pedigree.answers" >/dev/null
  b=$(now_ms)
  echo "$((b - a)) $(cpu_ms "$WORK/pipe.cpu")"
}

for n in $(seq "$LOAD"); do
  mkdir -p "$WORK/load$n"
  cp "$WORK/pedigree/"*.DAT "$WORK/pedigree/korvel.idx" "$WORK/load$n/"
  printf '%s\nEADQK' "$WORK/load$n/" >"$WORK/load$n.answers"
  # A worker that is stopped ends its chart run too, before the copies go.
  (
    trap 'kill "$run" 2>/dev/null; wait "$run" 2>/dev/null; exit 0' TERM
    while :; do
      "$BUILD/korvel" <"$WORK/load$n.answers" >/dev/null &
      run=$!
      wait "$run" || true
    done
  ) &
  LOAD_PIDS="$LOAD_PIDS $!"
done

WARMUP="$(tmux_once) $(pipe_once)"
TMUX_RUNS=""
PIPE_RUNS=""
for _ in $(seq "$RUNS"); do
  TMUX_RUNS="$TMUX_RUNS,$(tmux_once)"
  PIPE_RUNS="$PIPE_RUNS,$(pipe_once)"
done
LOAD_AVERAGE=$(cut -d' ' -f1-3 /proc/loadavg)
stop_load

export WARMUP TMUX_RUNS PIPE_RUNS LOAD_AVERAGE LOAD PLACE SECTION
python3 - <<'EOF'
import os, statistics
def runs(name):
    return [tuple(int(v) for v in r.split()) for r in os.environ[name].split(",") if r.strip()]
tm, pp = runs("TMUX_RUNS"), runs("PIPE_RUNS")
warm = [int(v) for v in os.environ["WARMUP"].split()]
tw, pw = [r[0] for r in tm], [r[0] for r in pp]
q = statistics.median(pw)
worst = max(tw) / q
print(f"Ahnentafel chart, pedigree, 20 generations: tmux {' '.join(map(str, tw))} ms, "
      f"pipe {' '.join(map(str, pw))} ms (load average {os.environ['LOAD_AVERAGE']}); "
      f"slowest tmux run {worst:.2f} times the pipe's median")
if not os.environ["SECTION"]:
    raise SystemExit
out = []
w = out.append
w("## A chart in a real terminal")
w("")
w("The Ahnentafel chart of the pedigree database for 20 generations (1,048,575 entries) to the "
  "disk, answers on standard input, the screen in tmux (a server of its own, window 80 x 25) "
  "against the screen written as the transcript that a file or a pipe gets (to /dev/null), "
  f"interleaved (`bench/terminal.sh`); wall time of the program in milliseconds, {len(tm)} runs "
  "each after one warm-up pair that is not counted, CPU time (user + system, from "
  f"`/usr/bin/time`) beside it, with {os.environ['LOAD']} other runs of the same chart on pipes "
  f"going on all the while (load average {os.environ['LOAD_AVERAGE']} at the end of the runs). "
  f"The database and its reports, and the load's copies, are {os.environ['PLACE']}, so that the "
  "page cache's writeback of some hundreds of MB of reports does not decide the figures.")
w("")
w("| run | " + " | ".join(str(i + 1) for i in range(len(tm))) + " | median |")
w("|---|" + "---:|" * (len(tm) + 1))
w("| tmux, 80 x 25 (ms) | " + " | ".join(str(x) for x in tw) + f" | {statistics.median(tw):g} |")
w("| tmux, CPU user + system (ms) | " + " | ".join(f"{r[1]} + {r[2]}" for r in tm) +
  f" | {statistics.median(r[1] + r[2] for r in tm):g} |")
w("| pipe (ms) | " + " | ".join(str(x) for x in pw) + f" | {q:g} |")
w("| pipe, CPU user + system (ms) | " + " | ".join(f"{r[1]} + {r[2]}" for r in pp) +
  f" | {statistics.median(r[1] + r[2] for r in pp):g} |")
w("| tmux / pipe's median | " + " | ".join(f"{x / q:.2f}" for x in tw) +
  f" | {statistics.median(tw) / q:.2f} |")
w("")
w(f"Warm-up pair, not counted: tmux {warm[0]} ms (CPU {warm[1]} + {warm[2]} ms), pipe "
  f"{warm[3]} ms (CPU {warm[4]} + {warm[5]} ms). Wall time less CPU time, the time the program "
  f"waited (for the terminal, the disk or the processor): tmux {min(r[0] - r[1] - r[2] for r in tm)} "
  f"to {max(r[0] - r[1] - r[2] for r in tm)} ms, pipe {min(r[0] - r[1] - r[2] for r in pp)} to "
  f"{max(r[0] - r[1] - r[2] for r in pp)} ms.")
w("")
w(f"Slowest tmux run {max(tw)} ms, {worst:.3f} times the pipe's median; limit 1.2 in every run: "
  f"{'met' if worst <= 1.2 else 'NOT met'}.")
with open(os.environ["SECTION"], "w") as f:
    f.write("\n".join(out) + "\n")
EOF
