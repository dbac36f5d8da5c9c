// A whole program run on an in-memory console, for tests.
//
// The test states what the user types (keys and lines), runs the real main
// flow (or a single dialogue) against it, and then reads the screen cells,
// the files in a temporary data directory and the printer's bytes.  When the
// script runs out while the program waits for a key, the run ends as it
// does when standard input ends.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/files.h"
#include "console/keys.h"
#include "console/printer.h"
#include "console/screen.h"
#include "run/failure.h"
#include "run/program.h"

namespace korvel::test {

// Bytes typed by the user, handed out one at a time; kEnd once they are used
// up.  Bytes can be added while the program runs (from a hook).
class ScriptedInput : public ByteSource {
 public:
  void type(std::string_view bytes) { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  int readByte(int timeoutMs) override;
  bool empty() const { return bytes_.empty(); }
  // Called once each time the program would block waiting for a byte and
  // none is queued, before kEnd is returned (it may type more).
  std::function<void()> onStarved;

 private:
  std::deque<char> bytes_;
};

// Collects everything the screen sends to the terminal; with keep off it
// only counts the bytes (a chart of a million entries sends hundreds of
// megabytes to the screen).
class StringOutput : public Output {
 public:
  void write(std::string_view bytes) override {
    if (keep) bytes_.append(bytes);
    count += bytes.size();
  }
  std::string bytes_;
  bool keep = true;
  size_t count = 0;
};

// A printer that records every byte and fails on demand.
//
// It also records where its reports begin and end, as a printer that keeps
// print jobs sees them: `events` gets "begin TITLE" at beginReport(),
// "bytes" at the first bytes after it (where such a printer opens its job),
// then "release" or "abandon" when that job ends.  Printer commands are
// recorded in `bytes` like the rest, and on their own in `commands`.
class MemoryPrinter : public Printer {
 public:
  explicit MemoryPrinter(FaultReporter& reporter) : reporter_(reporter) {}
  void beginReport(std::string_view title) override;
  void write(std::string_view bytes) override;
  void control(std::string_view bytes) override;
  void release() override;
  void abandon() override;
  // The next `count` writes fail with the device fault (their bytes are lost).
  void failNextWrites(int count) { failing_ = count; }
  // Writes number `n` (counted from 1 over the printer's life) and the
  // `count - 1` after it fail.
  void failAtWrite(int n, int count = 1) { failAt_ = n; failCount_ = count; }
  int writes() const { return writes_; }
  std::string bytes;
  std::string commands;
  std::vector<std::string> events;

 private:
  bool jobOpen_ = false;
  FaultReporter& reporter_;
  int failing_ = 0;
  int writes_ = 0;
  int failAt_ = 0;
  int failCount_ = 0;
};

// A temporary directory, removed with everything in it at the end of the
// test.  path() ends in "/".
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + std::string(name); }
  bool exists(std::string_view name) const;
  std::string read(std::string_view name) const;
  void write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// Reads a whole file; empty when it does not exist.
std::string readFile(const std::string& path);

class Harness {
 public:
  explicit Harness(int rows = Screen::kDefaultRows, Screen::Kind kind = Screen::Kind::kTerminal);

  // Typing.  key() types bytes as they are (UTF-8 for non-ASCII); line()
  // types the text and Enter (CR).
  Harness& key(std::string_view keys);
  Harness& line(std::string_view text);

  // Runs the main flow from program start until the program ends; returns
  // the exit status.
  int run();
  // Runs one piece of the program (a dialogue, a chart) on this console;
  // returns the exit status when the program ended inside it, -1 otherwise.
  int runPart(const std::function<void(Program&)>& part);

  // Screen text of a row as UTF-8, trailing blanks removed.
  std::string row(int r) const;
  // All rows, joined with "\n", trailing empty rows removed.
  std::string screenText() const;
  Cell cell(int r, int c) const { return screen.cell(r, c); }
  // The foreground colour at row, column.
  int colour(int r, int c) const { return screen.cell(r, c).fg; }

  ScriptedInput input;
  StringOutput output;
  Screen screen;
  KeyReader keys;
  Console console;
  FailureHandler failure;
  Files files;
  MemoryPrinter printer;
  Program program;
};

}  // namespace korvel::test
