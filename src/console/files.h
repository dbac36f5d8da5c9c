// Files on numbered channels, in place of the DOS file system.
//
// The program opens every file on a fixed channel (1 to 5) and addresses
// records by number, as BASIC did:
//   - a random-access file has a fixed record length L; record n (from 1)
//     occupies bytes (n - 1) * L to n * L - 1;
//   - reading a record at or beyond the end of the file yields the bytes that
//     exist and zeros for the rest (a record of zero bytes past the end); it
//     is not a failure;
//   - a record read replaces the channel's record buffer;
//   - a sequential output file takes text bytes as they are.
//
// File names are formed by appending a fixed name to the data path.  The
// last component is looked up in its directory without regard to case, as on
// DOS: an existing file whose name matches ignoring case is used.  A file the
// program creates gets the name exactly as formed, and any other file of that
// name in another case is removed, so that one name never stands for two
// files.
//
// Files opened read-only are never written, and a missing one is read as an
// empty file: nothing is created in its place (a database file copied in
// later must not find an empty one of ours in its way).
//
// A file that replaces another as a whole (the ancestor index, a report
// file) is written under no name of its own and takes its name only when it
// is complete (openReplacement and commit; openOutput and close): whatever
// ends the writing early (a failed write, Abort, a signal, the end of the
// input) leaves the previous file, or none, and nothing half-written.
// Where the file system can create a file without a name (O_TMPFILE), the
// file is linked in when complete; elsewhere (FAT, NFS, CIFS, FUSE) it has a
// hidden temporary name, "." + its name + "-" + six letters or digits, which
// the program removes on every way out that it takes, and which a later
// run's removeLeftovers removes when a kill left it behind.  On a file
// system that ignores case, removing the name in other cases never removes
// the file just written.
//
// Every failure goes to the FaultReporter with an error code, and with the
// system's error number where the system gave one; for all codes but the
// device fault the reporter does not return.
//
// Random-access channels are buffered: reads go through a small block cache
// and consecutive writes are gathered in a write buffer, so a pass that reads
// earlier records while appending new ones costs a system call per block, not
// per record.  The two are kept coherent: a read sees every record written
// before it.
//
// A Files object may work on a MemoryVolume instead of the disk (see below):
// then every channel opens, reads, writes, replaces, commits and removes the
// volume's files, and nothing at all reaches the file system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/fault.h"

namespace korvel {

enum class Access { ReadOnly, ReadWrite };

// Files held in memory, for runs that must leave the disk as it is (a chart
// of a database read from a directory, or imported from a GEDCOM file, that
// writes no index and no report).  A file is a name and its bytes.  Names
// are matched as on disk: the directory part exactly (a bare name is in
// "./"), the last component without regard to ASCII case; one name stands
// for one file, and putting a file under a name in another case replaces it
// (the new spelling is kept).  Any directory is taken to exist.
//
// A channel that has a file open keeps its bytes even when the volume
// removes or replaces the file, as an open file on disk does.  The volume
// must outlive the Files object that uses it; it is not safe to share
// between threads.
//
// A file can also be put with bytes that someone else holds and reads too
// (putShared: a database read into memory once, for the chart code and for
// direct reads alike): the volume never copies them, and never changes
// them either.  A channel that opens such a file for writing gets a copy of
// its own, which from then on is the file under that name (copy on write),
// so the holder's bytes stay as they were read.
class MemoryVolume {
 public:
  using Bytes = std::string;

  // Adds the file `name`, replacing any file of that name in any case.
  void put(const std::string& name, Bytes bytes);
  void put(const std::string& name, std::string_view bytes);
  // The same with bytes held elsewhere too, which stay unchanged (see above).
  void putShared(const std::string& name, std::shared_ptr<const Bytes> bytes);
  // The bytes of the file `name`, or nullptr when there is none.  Valid
  // until the volume's next change of that name.
  const Bytes* find(const std::string& name) const;
  // The file's bytes as text; empty when there is none.
  std::string text(const std::string& name) const;
  bool contains(const std::string& name) const { return find(name) != nullptr; }
  // Removes the file `name` (in any case); false when there was none.
  bool remove(const std::string& name);
  // The names of every file, as they were put, sorted.
  std::vector<std::string> names() const;

  // For Files: the bytes of the file `name` to read (null when none); the
  // bytes to write, the file made the volume's own first when it was put
  // shared (null when none); and putting bytes a channel wrote under a name.
  std::shared_ptr<const Bytes> share(const std::string& name) const;
  std::shared_ptr<Bytes> shareWritable(const std::string& name);
  void putWritable(const std::string& name, std::shared_ptr<Bytes> bytes);

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<const Bytes> bytes;
    // The same bytes when the volume may change them; null for a file put
    // shared.
    std::shared_ptr<Bytes> writable;
  };
  static std::string key(const std::string& name);
  std::map<std::string, Entry> files_;
};

class Files {
 public:
  static constexpr int kChannels = 5;
  // The largest record number that can be addressed.
  static constexpr double kMaxRecordNumber = 2147483647.0;

  // With a volume, every channel works on its files and never on the disk.
  explicit Files(FaultReporter& reporter, MemoryVolume* volume = nullptr);
  ~Files();
  // Works on `volume` from now on (nullptr: the disk again).  Every channel
  // is closed first, quietly, as by closeAllQuietly.
  void useVolume(MemoryVolume* volume);
  MemoryVolume* volume() const { return volume_; }

  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Opens `name` on `channel` with records of `recordLength` bytes.  With
  // ReadOnly a missing file reads as an empty one and nothing is created (a
  // directory that does not exist, or an empty name, is still a failure);
  // with ReadWrite a missing file is created empty.  An open channel is
  // closed first.
  void openRandom(int channel, const std::string& name, int recordLength,
                  Access access);

  // Opens a new, empty random-access file on `channel` that is to replace
  // `name` when commit() is called: until then it has no name in the
  // directory (or a hidden temporary one where the file system cannot do
  // without), and closing the channel in any other way discards it.
  void openReplacement(int channel, const std::string& name, int recordLength);
  // Writes out the replacement file on `channel`, makes its bytes durable
  // (fsync) before it takes the name, puts it in place under its name (replacing the file of that name and
  // removing others of the name in another case) and closes the channel.
  // Any failure discards the new file and leaves the old one as it was.
  void commit(int channel);

  // Reads record `recordNumber` into the channel's buffer and returns it
  // (recordLength bytes, valid until the next read on the channel).  The
  // number is rounded to the nearest whole number (halves to even); below 1
  // or above kMaxRecordNumber it is a failure.
  const uint8_t* readRecord(int channel, double recordNumber);

  // Writes `recordLength` bytes as record `recordNumber`.
  void writeRecord(int channel, double recordNumber, const uint8_t* bytes);

  // The file's length in bytes, including records not yet flushed.
  int64_t length(int channel);

  // Creates a sequential text file on `channel` that is to replace `name`:
  // it takes the name when the channel is closed by close() or closeAll(),
  // replacing the file of that name in any case (a link is replaced, not
  // written through).  Closed by closeAllQuietly or the destructor, or after
  // a failed write, it is discarded and the older file stays as it was.
  // Unlike a committed replacement it is not synced (fsync) before it takes
  // the name: a report is made again in seconds, and a sync of a large one
  // would cost more than the chart.  In a directory that may not be
  // changed, an existing file of the name is written over in place instead.
  void openOutput(int channel, const std::string& name);
  // Appends bytes, and `more` after them (a line's end), to the output file
  // on `channel`.
  void writeText(int channel, std::string_view bytes, std::string_view more = {});

  // Closes a channel, writing out what is buffered; an output file takes its
  // name (see openOutput); an uncommitted replacement file (openReplacement)
  // is discarded.  A closed channel is skipped.
  void close(int channel);
  void closeAll();
  // Closes every channel, writing out what it can, without reporting
  // failures (used on the way out of the program); replacement and output
  // files that have not taken their names are discarded.
  void closeAllQuietly();
  bool isOpen(int channel) const;

  // How many failures have gone to the FaultReporter so far.  A caller that
  // keeps what it has read (a chart's texts of a person) compares the count
  // before and after the reads, so that it never keeps what a failed read
  // gave in place of the record.
  uint64_t faultCount() const { return faults_; }

  // Deletes the file `name`: every file of the directory whose name matches
  // it ignoring case.  A file that is not there is nothing to delete and no
  // failure; a directory that cannot be read is.
  void remove(const std::string& name);

  // Removes the temporary files that writing `name` left in its directory
  // when a run was killed (see above); a file that another run is writing
  // (it holds it locked) is left alone.  Nothing is reported: what cannot be
  // removed stays.  Nothing to do on a memory volume.
  void removeLeftovers(const std::string& name);

  // Removes every file of the directory named like `name` in another case
  // than its own, `name` having just been written; failures are left alone
  // (the file stays where it was).  On a file system that ignores case
  // (FAT) the one file may be listed under another spelling: a name that is
  // the file itself (the same device and inode) is skipped, and so is every
  // name when the directory does not list `name` as spelt, since the file
  // system then shows it under another (FUSE file systems may give each
  // spelling an inode number of its own).
  static void removeOtherCases(const std::string& name);

  // The path that `name` stands for on disk: the existing file whose last
  // component matches ignoring case, or `name` itself.
  static std::string resolve(const std::string& name);

  struct Channel;

 private:
  Channel& channel(int number);
  void fail(int code);
  void failFromErrno(int err);
  // Closes the channel without writing anything more; a replacement file
  // that was not committed is discarded.
  static void discard(Channel& ch);
  // Opens `ch` on bytes of the memory volume.
  static void openMemory(Channel& ch, std::shared_ptr<const MemoryVolume::Bytes> bytes,
                         std::shared_ptr<MemoryVolume::Bytes> writable, int recordLength);

  FaultReporter& reporter_;
  MemoryVolume* volume_ = nullptr;
  std::vector<std::unique_ptr<Channel>> channels_;
  uint64_t faults_ = 0;
};

}  // namespace korvel
