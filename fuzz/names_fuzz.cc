// Fuzz target: the name tree search and the piece reader over an arbitrary
// NAME2.DAT.
//
// Input: a search key up to the first line feed, then the bytes of
// NAME2.DAT (any length: partial records, circular links, any links).
// The file is written to the process's scratch directory and opened on
// channel 3 as the lookup opens it.  Checks:
//   - no file operation fails (reads past the end are zeros, not failures);
//   - findNamePiece ends, and a record it yields is one whose tree form
//     equals the key;
//   - findNamedPieces ends and yields exactly the records from 3 on (up to
//     the last that a link designates) whose text the typed text names;
//   - readNamePiece gives at most 17 characters for any link, negative and
//     past the end included.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "fuzz_support.h"
#include "paf/names.h"
#include "paf/records.h"
#include "support/harness.h"

using namespace korvel;

namespace {

// No file operation of this target may fail.
class NoFaults : public FaultReporter {
 public:
  void fault(int code) override {
    std::fprintf(stderr, "unexpected file failure, code %d\n", code);
    std::abort();
  }
};

// The tree form of the record that a search yielded.
std::string foundText(Program& p, int recordNumber) {
  return treeOrderForm(readPiece(p, recordNumber - 1).pieceText());
}

void searchTyped(Program& p, const std::string& typed, int records) {
  const PieceSet found = findNamedPieces(p, {typed})[0];
  int count = 0;
  for (int record = 1; record <= records; ++record) {
    const bool named = record >= 3 && record <= 65536 && !typed.empty() &&
                       namesPiece(typed, trimPieceText(readPiece(p, record - 1).pieceText()));
    KORVEL_FUZZ_CHECK(found.contains(record) == named, "typed '%s': record %d %s", typed.c_str(),
                      record, named ? "not found" : "found, but not named");
    count += named ? 1 : 0;
  }
  KORVEL_FUZZ_CHECK(found.size() == count, "typed '%s': %d records found, %d named", typed.c_str(),
                    found.size(), count);
}

void search(Program& p, const std::string& key) {
  const std::optional<int> found = findNamePiece(p, key);
  if (!found) return;
  KORVEL_FUZZ_CHECK(*found >= 2 && *found <= 65536, "record %d found", *found);
  const std::string text = foundText(p, *found);
  KORVEL_FUZZ_CHECK(text == key, "key '%s' found record %d holding '%s'", key.c_str(), *found,
                    text.c_str());
}

void readPieceChecked(Program& p, int link) {
  const std::string text = readNamePiece(p, link);
  KORVEL_FUZZ_CHECK(text.size() <= 17, "link %d gave %zu characters", link, text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view key = newline == std::string_view::npos ? "" : input.substr(0, newline);
  const std::string_view names =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  fuzz::ScratchDir& dir = fuzz::ScratchDir::instance();
  dir.write("NAME2.DAT", names);

  test::ScriptedInput keys;
  test::StringOutput output;
  Screen screen(output);
  KeyReader reader(keys);
  Console console(screen, reader);
  NoFaults faults;
  Files files(faults);
  test::MemoryPrinter printer(faults);
  Program p(console, files, printer);
  files.openRandom(kNamesChannel, dir.path() + "name2.dat", kNamePieceRecordLength,
                   Access::ReadOnly);

  // Records as the search counts them: a partial one at the end is read.
  const int records = static_cast<int>((names.size() + kNamePieceRecordLength - 1) /
                                       kNamePieceRecordLength);
  search(p, foldToUpper(key));
  searchTyped(p, std::string(key), records);
  // The text of each record, as a user would type it, is searched too: in a
  // file whose links run in a circle or point anywhere, that reaches the
  // deeper paths of the search.
  for (int link = 0; link <= records && link < 16; ++link) {
    const NamePieceRecord record = readPiece(p, link);
    const int left = record.leftLink();
    const int right = record.rightLink();
    const std::string text = treeOrderForm(record.pieceText());
    const std::string typed = capitalsOf(trimPieceText(record.pieceText()));
    readPieceChecked(p, link);
    readPieceChecked(p, left);
    readPieceChecked(p, right);
    search(p, text);
    searchTyped(p, typed, records);
  }
  readPieceChecked(p, -1);
  readPieceChecked(p, 32767);
  readPieceChecked(p, 65535);
  files.closeAll();
  return 0;
}
