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
// DOS: an existing file whose name matches ignoring case is used; a new file
// gets the name as formed.
//
// Files that exist and are opened read-only are never written.  A missing
// file opened for random access is created empty.
//
// Every failure goes to the FaultReporter with an error code; for all codes
// but the device fault the reporter does not return.
//
// Random-access channels are buffered: reads go through a small block cache
// and consecutive writes are gathered in a write buffer, so a pass that reads
// earlier records while appending new ones costs a system call per block, not
// per record.  The two are kept coherent: a read sees every record written
// before it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/fault.h"

namespace korvel {

enum class Access { ReadOnly, ReadWrite };

class Files {
 public:
  static constexpr int kChannels = 5;
  // The largest record number that can be addressed.
  static constexpr double kMaxRecordNumber = 2147483647.0;

  explicit Files(FaultReporter& reporter);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Opens `name` on `channel` with records of `recordLength` bytes, creating
  // an empty file when none exists.  An existing file is opened read-only
  // when `access` is ReadOnly.  The channel must be closed.
  void openRandom(int channel, const std::string& name, int recordLength,
                  Access access);

  // Reads record `recordNumber` into the channel's buffer and returns it
  // (recordLength bytes, valid until the next read on the channel).  The
  // number is rounded to the nearest whole number (halves to even); below 1
  // or above kMaxRecordNumber it is a failure.
  const uint8_t* readRecord(int channel, double recordNumber);

  // Writes `recordLength` bytes as record `recordNumber`.
  void writeRecord(int channel, double recordNumber, const uint8_t* bytes);

  // The file's length in bytes, including records not yet flushed.
  int64_t length(int channel);

  // Creates (or replaces) `name` as a sequential text file on `channel`.
  void openOutput(int channel, const std::string& name);
  // Appends bytes to the output file on `channel`.
  void writeText(int channel, std::string_view bytes);

  // Closes a channel, writing out what is buffered; a closed channel is
  // skipped.
  void close(int channel);
  void closeAll();
  // Closes every channel, writing out what it can, without reporting
  // failures (used on the way out of the program).
  void closeAllQuietly();
  bool isOpen(int channel) const;

  // Deletes the file `name` (matched ignoring case).
  void remove(const std::string& name);

  // The path that `name` stands for: the existing file whose last component
  // matches ignoring case, or `name` itself.
  static std::string resolve(const std::string& name);

  struct Channel;

 private:
  Channel& channel(int number);
  void fail(int code);
  void failFromErrno(int err);

  FaultReporter& reporter_;
  std::vector<std::unique_ptr<Channel>> channels_;
};

}  // namespace korvel
