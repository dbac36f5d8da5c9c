// The files layer on its own: a replacement file that takes its name only
// when committed, missing files that read as empty without being created,
// deletion of a name in every case, and the system's cause handed on with a
// failure.
#include "console/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run/fault_fixtures.h"
#include "support/harness.h"

namespace korvel::test {
namespace {

// Records each failure with its system cause (0 for none) and lets the
// caller go on, as no real handler would: enough to see what was reported.
struct Recorder : FaultReporter {
  void fault(int code) override { faults.emplace_back(code, 0); }
  void systemFault(int code, int systemError) override { faults.emplace_back(code, systemError); }
  std::vector<std::pair<int, int>> faults;
};

const uint8_t kRecord[4] = {'N', 'E', 'W', '!'};

TEST(FilesTest, ReplacementTakesItsNameOnlyWhenCommitted) {
  // Until the commit the directory holds what it held and the old file
  // reads as before; every other way of closing the channel discards the
  // new file.
  enum class End { Commit, Close, CloseAllQuietly, Destroyed };
  for (const End end : {End::Commit, End::Close, End::CloseAllQuietly, End::Destroyed}) {
    TempDir dir;
    dir.write("idx", "OLD.");
    const std::vector<std::string> names = filesIn(dir.path());
    Recorder recorder;
    {
      Files files(recorder);
      files.openReplacement(4, dir.file("idx"), 4);
      for (int n = 1; n <= 20000; ++n) files.writeRecord(4, n, kRecord);  // past the buffers
      EXPECT_EQ(files.length(4), 4 * 20000);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(4, 7)), 4), "NEW!");
      EXPECT_EQ(filesIn(dir.path()), names);
      EXPECT_EQ(dir.read("idx"), "OLD.");
      switch (end) {
        case End::Commit:
          files.commit(4);
          break;
        case End::Close:
          files.close(4);
          break;
        case End::CloseAllQuietly:
          files.closeAllQuietly();
          break;
        case End::Destroyed:
          break;
      }
    }
    EXPECT_TRUE(recorder.faults.empty());
    EXPECT_EQ(filesIn(dir.path()), names) << static_cast<int>(end);
    const std::string now = dir.read("idx");
    if (end == End::Commit) {
      EXPECT_EQ(now.size(), 4u * 20000);
      EXPECT_EQ(now.substr(0, 8), "NEW!NEW!");
    } else {
      EXPECT_EQ(now, "OLD.") << static_cast<int>(end);
    }
  }
}

TEST(FilesTest, CommitRemovesTheNameInOtherCases) {
  TempDir dir;
  dir.write("IDX", "OLD.OLD.OLD.");
  dir.write("Idx", "OLD.");
  Recorder recorder;
  Files files(recorder);
  files.openReplacement(4, dir.file("idx"), 4);
  files.writeRecord(4, 1, kRecord);
  files.commit(4);
  EXPECT_TRUE(recorder.faults.empty());
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"idx"});
  EXPECT_EQ(dir.read("idx"), "NEW!");
}

TEST(FilesTest, MissingFileOpenedReadOnlyIsEmptyAndNotCreated) {
  TempDir dir;
  Recorder recorder;
  Files files(recorder);
  files.openRandom(2, dir.file("marr2.dat"), 28, Access::ReadOnly);
  EXPECT_TRUE(files.isOpen(2));
  EXPECT_EQ(files.length(2), 0);
  const uint8_t* record = files.readRecord(2, 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 28), std::string(28, '\0'));
  files.close(2);
  EXPECT_TRUE(recorder.faults.empty());
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(FilesTest, FailuresCarryTheSystemsCause) {
  TempDir dir;
  struct Case {
    const char* what;
    void (*operation)(Files&, const TempDir&);
    std::pair<int, int> reported;
  } cases[] = {
      {"read-only open in a directory that is not there",
       [](Files& f, const TempDir& d) {
         f.openRandom(1, d.file("nowhere/indiv2.dat"), 92, Access::ReadOnly);
       },
       {kPathNotFound, ENOENT}},
      {"read-only open of no name",
       [](Files& f, const TempDir&) { f.openRandom(4, "", 128, Access::ReadOnly); },
       {kPathNotFound, ENOENT}},
      {"read-only open of a directory",
       [](Files& f, const TempDir& d) { f.openRandom(3, d.path(), 21, Access::ReadOnly); },
       {kPathFileAccess, EISDIR}},
      {"replacement in a directory that is not there",
       [](Files& f, const TempDir& d) { f.openReplacement(4, d.file("nowhere/idx"), 12); },
       {kPathNotFound, ENOENT}},
      {"a record number below 1 has no system cause",
       [](Files& f, const TempDir& d) {
         f.openRandom(1, d.file("x"), 92, Access::ReadOnly);
         f.readRecord(1, 0);
       },
       {kBadRecordNumber, 0}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    Files files(recorder);
    c.operation(files, dir);
    EXPECT_EQ(recorder.faults, (std::vector<std::pair<int, int>>{c.reported})) << c.what;
  }
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(FilesTest, RemoveDeletesEveryCaseOfTheNameAndAMissingOneIsNoFailure) {
  TempDir dir;
  dir.write("korvel.idx", "a");
  dir.write("KORVEL.IDX", "b");
  dir.write("other", "c");
  Recorder recorder;
  Files files(recorder);
  files.remove(dir.file("korvel.idx"));
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"other"});
  files.remove(dir.file("korvel.idx"));
  EXPECT_TRUE(recorder.faults.empty());
  files.remove(dir.file("nowhere/korvel.idx"));
  EXPECT_EQ(recorder.faults, (std::vector<std::pair<int, int>>{{kPathNotFound, ENOENT}}));
}

TEST(FilesTest, OutputTakesItsNameOnlyWhenClosed) {
  // A report is whole or absent: until close() the older report (here in
  // another case) stays as it was; closed in any other way the new one is
  // discarded.  Nothing else is left in the directory either way.
  enum class End { Close, CloseAll, CloseAllQuietly, Destroyed };
  for (const End end : {End::Close, End::CloseAll, End::CloseAllQuietly, End::Destroyed}) {
    TempDir dir;
    dir.write("ahnentaf.txt", "OLD\r\n");
    Recorder recorder;
    {
      Files files(recorder);
      files.openOutput(5, dir.file("AHNENTAF.TXT"));
      for (int i = 0; i < 20000; ++i) files.writeText(5, "a line of the report", "\r\n");
      EXPECT_EQ(dir.read("ahnentaf.txt"), "OLD\r\n");
      switch (end) {
        case End::Close:
          files.close(5);
          break;
        case End::CloseAll:
          files.closeAll();
          break;
        case End::CloseAllQuietly:
          files.closeAllQuietly();
          break;
        case End::Destroyed:
          break;
      }
    }
    EXPECT_TRUE(recorder.faults.empty());
    const bool taken = end == End::Close || end == End::CloseAll;
    EXPECT_EQ(filesIn(dir.path()),
              std::vector<std::string>{taken ? "AHNENTAF.TXT" : "ahnentaf.txt"})
        << static_cast<int>(end);
    if (taken) {
      EXPECT_EQ(dir.read("AHNENTAF.TXT").size(), 22u * 20000);
    } else {
      EXPECT_EQ(dir.read("ahnentaf.txt"), "OLD\r\n");
    }
  }
}

TEST(FilesTest, LeftoversOfAKilledRunAreRemovedButNotAFileInUse) {
  // The temporary names that a killed run leaves (six letters or digits,
  // or an older run's process number and attempt) are removed, in any case;
  // one that another run holds locked is being written and stays, and so
  // do names that only look alike.
  TempDir dir;
  const std::vector<std::string> leftovers = {".korvel.idx-Ab12Cd", ".KORVEL.IDX-zzzzzz",
                                              ".korvel.idx-4242-0"};
  const std::vector<std::string> kept = {".korvel.idx-abc", ".korvel.idx-Ab12Cd7", "korvel.idx",
                                         ".korvel.idx-inuse1", ".other-Ab12Cd", "korvel.idx-Ab12Cd"};
  for (const std::string& n : leftovers) dir.write(n, "half an index");
  for (const std::string& n : kept) dir.write(n, "keep");
  const int inUse = ::open(dir.file(".korvel.idx-inuse1").c_str(), O_RDWR);
  ASSERT_GE(inUse, 0);
  ASSERT_EQ(flock(inUse, LOCK_EX), 0);
  Recorder recorder;
  Files files(recorder);
  files.removeLeftovers(dir.file("korvel.idx"));
  ::close(inUse);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(dir.path()), expected);
  EXPECT_TRUE(recorder.faults.empty());
  // A directory that is not there is nothing to clean.
  files.removeLeftovers(dir.file("nowhere/korvel.idx"));
  EXPECT_TRUE(recorder.faults.empty());
}

TEST(FilesTest, OtherCasesOfANameGoButNeverTheFileItself) {
  // "IDX" is another name of the file just written (a hard link stands in
  // for a file system that lists the one file under another spelling) and
  // stays; "Idx" is another file and goes.
  TempDir dir;
  dir.write("idx", "NEW!");
  ASSERT_EQ(::link(dir.file("idx").c_str(), dir.file("IDX").c_str()), 0);
  dir.write("Idx", "OLD.");
  dir.write("other", "keep");
  Files::removeOtherCases(dir.file("idx"));
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"IDX", "idx", "other"}));
  // Without the file itself under the name as written, nothing is removed
  // (on a file system that ignores case it stands under another spelling).
  TempDir other;
  other.write("KORVEL.IDX", "a");
  other.write("Korvel.Idx", "b");
  Files::removeOtherCases(other.file("korvel.idx"));
  EXPECT_EQ(filesIn(other.path()), (std::vector<std::string>{"KORVEL.IDX", "Korvel.Idx"}));
}

// A Files object on a memory volume: every kind of channel works on the
// volume's files by name, as on disk, and the directory the names point
// into stays empty.
TEST(FilesTest, MemoryVolumeTakesEveryChannelAndNothingReachesTheDisk) {
  TempDir dir;
  MemoryVolume volume;
  volume.put(dir.file("INDIV2.DAT"), std::string_view("ABCDEFGH"));
  Recorder recorder;
  Files files(recorder, &volume);

  // Read-only: the name matched without regard to case; a record partly or
  // wholly past the end reads as the bytes there and zeros.
  files.openRandom(1, dir.file("indiv2.dat"), 3, Access::ReadOnly);
  EXPECT_EQ(files.length(1), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(1, 2)), 3), "DEF");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(1, 3)), 3),
            std::string("GH\0", 3));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(1, 9)), 3),
            std::string(3, '\0'));
  files.close(1);

  // A missing file opened read-only is empty and is not created.
  files.openRandom(2, dir.file("MARR2.DAT"), 28, Access::ReadOnly);
  EXPECT_EQ(files.length(2), 0);
  files.close(2);
  EXPECT_FALSE(volume.contains(dir.file("MARR2.DAT")));

  // Read-write creates the file and writes records in place.
  files.openRandom(3, dir.file("scratch"), 4, Access::ReadWrite);
  files.writeRecord(3, 2, kRecord);
  EXPECT_EQ(files.length(3), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(3, 2)), 4), "NEW!");
  files.close(3);
  EXPECT_EQ(volume.text(dir.file("SCRATCH")), std::string("\0\0\0\0NEW!", 8));

  // A replacement takes its name only when committed; closed otherwise, it
  // leaves the old file.
  volume.put(dir.file("KORVEL.IDX"), std::string_view("OLD."));
  files.openReplacement(4, dir.file("korvel.idx"), 4);
  files.writeRecord(4, 1, kRecord);
  EXPECT_EQ(volume.text(dir.file("korvel.idx")), "OLD.");
  files.close(4);
  EXPECT_EQ(volume.text(dir.file("korvel.idx")), "OLD.");
  files.openReplacement(4, dir.file("korvel.idx"), 4);
  files.writeRecord(4, 1, kRecord);
  files.writeRecord(4, 2, kRecord);
  files.commit(4);
  EXPECT_EQ(volume.text(dir.file("KORVEL.IDX")), "NEW!NEW!");

  // An output file; removal in any case.
  files.openOutput(5, dir.file("AHNENTAF.TXT"));
  files.writeText(5, "line", "\r\n");
  EXPECT_EQ(files.length(5), 6);
  EXPECT_FALSE(volume.contains(dir.file("AHNENTAF.TXT")));  // until it is closed
  files.close(5);
  EXPECT_EQ(volume.text(dir.file("ahnentaf.txt")), "line\r\n");
  files.remove(dir.file("Scratch"));

  EXPECT_EQ(volume.names(), (std::vector<std::string>{dir.file("AHNENTAF.TXT"), dir.file("INDIV2.DAT"),
                                                      dir.file("korvel.idx")}));
  EXPECT_TRUE(recorder.faults.empty());
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(FilesTest, MemoryVolumeSharedFileIsReadInPlaceAndCopiedOnlyToBeWritten) {
  // Bytes that someone else holds and reads too: channels read them where
  // they are; a channel that writes gets the volume a copy of its own, and
  // the holder's bytes stay as they were.
  const auto held = std::make_shared<const std::string>("ABCDEFGH");
  MemoryVolume volume;
  volume.putShared("data/INDIV2.DAT", held);
  EXPECT_EQ(volume.find("data/indiv2.dat"), held.get());
  Recorder recorder;
  Files files(recorder, &volume);

  files.openRandom(1, "data/indiv2.dat", 4, Access::ReadOnly);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(1, 2)), 4), "EFGH");
  // A channel opened read-only cannot write, as on disk.
  files.writeRecord(1, 1, kRecord);
  EXPECT_EQ(recorder.faults, (std::vector<std::pair<int, int>>{{kDeviceIoError, EBADF}}));
  recorder.faults.clear();
  files.close(1);

  files.openRandom(2, "data/Indiv2.dat", 4, Access::ReadWrite);
  files.writeRecord(2, 3, kRecord);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(2, 1)), 4), "ABCD");
  files.close(2);
  EXPECT_EQ(*held, "ABCDEFGH");
  EXPECT_NE(volume.find("data/INDIV2.DAT"), held.get());
  EXPECT_EQ(volume.text("data/INDIV2.DAT"), "ABCDEFGHNEW!");
  // Once the volume's own, the file is written in place like any other.
  files.openRandom(3, "data/INDIV2.DAT", 4, Access::ReadWrite);
  files.writeRecord(3, 1, kRecord);
  files.close(3);
  EXPECT_EQ(volume.text("data/INDIV2.DAT"), "NEW!EFGHNEW!");
  EXPECT_EQ(*held, "ABCDEFGH");
  EXPECT_TRUE(recorder.faults.empty());
}

TEST(FilesTest, MemoryVolumeFileStaysWithTheChannelThatHasItOpen) {
  // As an open file on disk: removing or replacing the name does not change
  // what the channel reads.
  MemoryVolume volume;
  volume.put("data/idx", std::string_view("OLD."));
  Recorder recorder;
  Files files(recorder, &volume);
  files.openRandom(4, "data/IDX", 4, Access::ReadOnly);
  volume.put("data/Idx", std::string_view("NEW!"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(4, 1)), 4), "OLD.");
  files.remove("data/idx");
  EXPECT_EQ(files.length(4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(files.readRecord(4, 1)), 4), "OLD.");
  files.close(4);
  EXPECT_TRUE(volume.names().empty());
  // Names without a directory are in "./"; no name at all is a failure.
  volume.put("x", std::string_view("1"));
  EXPECT_TRUE(volume.contains("./X"));
  files.openRandom(1, "", 4, Access::ReadOnly);
  EXPECT_EQ(recorder.faults, (std::vector<std::pair<int, int>>{{kPathNotFound, ENOENT}}));
}

}  // namespace
}  // namespace korvel::test
