/*
 * Surrounds a real Program with an in-memory user, printer and terminal and a temporary directory.
 * Harness wires them together: keys come from ScriptedInput's queue and printed bytes end in
 * MemoryPrinter's strings. run() and runPart() go on until the called code returns, ends the
 * program or runs out of script; the test then reads what was left behind.
 */
#include "support/harness.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "console/cp437.h"
#include "console/ending.h"
#include "flow/main_flow.h"

namespace korvel::test {

int ScriptedInput::readByte(int timeoutMs) {
  // A look without waiting finds nothing when nothing is queued.
  if (bytes_.empty() && timeoutMs == 0) return kTimeout;
  // The hook may type more, so the queue is looked at again before the input counts as ended.
  if (bytes_.empty() && onStarved) onStarved();
  if (bytes_.empty()) return kEnd;
  // Through unsigned char, so that bytes from 0x80 up come out as 128 to 255 and not as negative
  // numbers.
  const int b = static_cast<unsigned char>(bytes_.front());
  bytes_.pop_front();
  return b;
}

void MemoryPrinter::beginReport(std::string_view title) {
  events.push_back("begin " + std::string(title));
}

void MemoryPrinter::control(std::string_view data) {
  // write() may fail and add nothing; copying only what lies past the old end keeps commands in
  // step with bytes.
  const size_t before = bytes.size();
  write(data);
  commands.append(bytes, before, std::string::npos);
}

void MemoryPrinter::release() {
  if (jobOpen_) events.push_back("release");
  jobOpen_ = false;
}

void MemoryPrinter::abandon() {
  if (jobOpen_) events.push_back("abandon");
  jobOpen_ = false;
}

void MemoryPrinter::write(std::string_view data) {
  // Failed writes are counted too, so a retry has the next number: after failAtWrite(3, 2), writes
  // 3 and 4 fail and 5 goes through.
  ++writes_;
  bool fail = false;
  if (failing_ > 0) {
    --failing_;
    fail = true;
  }
  if (failAt_ > 0 && writes_ >= failAt_ && writes_ < failAt_ + failCount_) fail = true;
  if (fail) {
    reporter_.fault(kDeviceFault);
    return;
  }
  if (!jobOpen_) events.push_back("bytes");
  jobOpen_ = true;
  bytes.append(data);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "korvel-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  if (made == nullptr) std::abort();
  path_ = std::string(made) + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests may take permissions away).
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

bool TempDir::exists(std::string_view name) const {
  return std::filesystem::exists(path_ + std::string(name));
}

std::string TempDir::read(std::string_view name) const { return readFile(path_ + std::string(name)); }

void TempDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ + std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Harness::Harness(int rows, Screen::Kind kind)
    : screen(output, rows, kind),
      keys(input),
      console(screen, keys),
      files(failure),
      printer(failure),
      program(console, files, printer) {
  // files and printer need failure, and program needs them, so failure is built without a program
  // and gets it here, once all members exist.
  failure.attach(program);
}

Harness& Harness::key(std::string_view k) {
  input.type(k);
  return *this;
}

Harness& Harness::line(std::string_view text) {
  input.type(text);
  input.type("\r");
  return *this;
}

int Harness::run() { return runMainFlow(program); }

int Harness::runPart(const std::function<void(Program&)>& part) {
  // Stays -1 when part returns by itself; an exception other than the two caught here passes on to
  // the test.
  int status = -1;
  try {
    part(program);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const InputEnded&) {
    status = kExitEndOfInput;
  }
  screen.flush();
  return status;
}

std::string Harness::row(int r) const { return screen.rowUtf8(r); }

std::string Harness::screenText() const {
  std::string text;
  // Only empty rows at the end are dropped: text on rows 1 and 3 keeps an empty line between.
  int last = 0;
  for (int r = 1; r <= screen.rows(); ++r) {
    if (!screen.rowText(r).empty()) last = r;
  }
  for (int r = 1; r <= last; ++r) {
    if (r > 1) text += "\n";
    text += row(r);
  }
  return text;
}

}  // namespace korvel::test
