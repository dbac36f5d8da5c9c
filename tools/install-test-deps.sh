#!/usr/bin/env bash
# Installs what the build and the tests need when the machine lacks it
# (Debian packages; run as root or through sudo).
set -euo pipefail

# With --build-only: just what building the program needs.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -e /usr/include/cups/cups.h ] || need+=(libcups2-dev)
# Drawn charts: cairo and pango, found through pkg-config, and the font
# they are set in.
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -e /usr/include/cairo/cairo.h ] || need+=(libcairo2-dev)
[ -e /usr/include/pango-1.0/pango/pangocairo.h ] || need+=(libpango1.0-dev)
[ -e /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
if [ "${1:-}" != "--build-only" ]; then
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
/usr/bin/python3 -c 'import pyte' 2>/dev/null || need+=(python3-pyte)
/usr/bin/python3 -c 'import pexpect' 2>/dev/null || need+=(python3-pexpect)
command -v gramps >/dev/null || need+=(gramps)
# LifeLines reads the export in its own test (llines driven through tmux,
# llexec for a report).
command -v llines >/dev/null || need+=(lifelines)
command -v clang++-14 >/dev/null || need+=(clang-14)
command -v unshare >/dev/null || need+=(util-linux)
command -v mount >/dev/null || need+=(mount)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
# The printing tests run a CUPS server of their own: the scheduler, its
# commands (lpadmin, lpstat, cupsenable) and the text-only driver of
# cups-filters.
[ -x /usr/sbin/cupsd ] || need+=(cups)
command -v lpstat >/dev/null || need+=(cups-client)
[ -e /usr/share/cups/drv/cupsfilters.drv ] || need+=(cups-filters)
# pdfinfo and pdftotext: the sheets a PDF queue makes of a chart, counted and
# read back (tests/cups; the queue's text filter sets a monospace font of
# fonts-dejavu-core when the machine has no other).
command -v pdftotext >/dev/null || need+=(poppler-utils)
# Headless Chromium, to open the drawn charts' SVG as a browser does.
command -v chromium >/dev/null || need+=(chromium)
# The package test: dpkg-shlibdeps finds the package's dependencies, man
# checks the manual page, lintian the package.  The benchmarks run a chart
# in tmux, and the LifeLines test its loader.
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v lintian >/dev/null || need+=(lintian)
command -v man >/dev/null || need+=(man-db)
command -v tmux >/dev/null || need+=(tmux)
# The file-system tests: a FAT image made with mkfs.fat and mounted through
# FUSE with fusefat (unmounted with fusermount).
command -v mkfs.fat >/dev/null || [ -x /usr/sbin/mkfs.fat ] || need+=(dosfstools)
command -v fusefat >/dev/null || need+=(fusefat)
command -v fusermount >/dev/null || need+=(fuse)
fi

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}"
fi
