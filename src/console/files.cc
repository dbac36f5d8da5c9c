#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "console/ending.h"

namespace korvel {
namespace {

constexpr int64_t kBlockSize = 16 * 1024;
constexpr size_t kBlockCount = 32;
constexpr size_t kWriteBufferSize = 64 * 1024;
constexpr size_t kOutputBufferSize = 64 * 1024;

int codeForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kPathFileAccess;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    default:
      return kDeviceIoError;
  }
}

}  // namespace

struct Files::Channel {
  enum class Kind { Closed, Random, Output };

  struct Block {
    int64_t start = -1;  // file offset of the block, -1 when empty
    int64_t size = 0;    // bytes of it that exist in the file
    std::vector<uint8_t> data;
  };

  Kind kind = Kind::Closed;
  int fd = -1;
  int recordLength = 0;
  int64_t diskSize = 0;  // bytes in the file itself
  std::vector<uint8_t> record;
  std::vector<Block> blocks;
  int64_t writeStart = 0;
  std::vector<uint8_t> writeBuffer;
  std::string output;
};

Files::Files(FaultReporter& reporter) : reporter_(reporter) {
  for (int i = 0; i < kChannels; ++i) channels_.push_back(std::make_unique<Channel>());
}

Files::~Files() {
  // Buffered bytes are written out; failures can no longer be reported.
  for (auto& ch : channels_) {
    if (ch->kind == Channel::Kind::Closed) continue;
    if (ch->kind == Channel::Kind::Random && !ch->writeBuffer.empty()) {
      [[maybe_unused]] ssize_t n = pwrite(ch->fd, ch->writeBuffer.data(), ch->writeBuffer.size(),
                                          ch->writeStart);
    }
    if (ch->kind == Channel::Kind::Output && !ch->output.empty()) {
      [[maybe_unused]] ssize_t n = ::write(ch->fd, ch->output.data(), ch->output.size());
    }
    ::close(ch->fd);
  }
}

void Files::fail(int code) {
  reporter_.fault(code);
}

void Files::failFromErrno(int err) { fail(codeForErrno(err)); }

Files::Channel& Files::channel(int number) {
  if (number < 1 || number > kChannels) {
    fail(kBadFileNumber);
    number = 1;
  }
  return *channels_[static_cast<size_t>(number - 1)];
}

bool Files::isOpen(int number) const {
  return number >= 1 && number <= kChannels &&
         channels_[static_cast<size_t>(number - 1)]->kind != Channel::Kind::Closed;
}

std::string Files::resolve(const std::string& name) {
  struct stat st;
  if (name.empty() || lstat(name.c_str(), &st) == 0) return name;
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return name;
  std::string best;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0 && (best.empty() || best > e->d_name)) {
      best = e->d_name;
    }
  }
  closedir(d);
  if (best.empty()) return name;
  return slash == std::string::npos ? best : dir + best;
}

namespace {

// Opens a regular file without following it into a FIFO or device, which
// could block or never end.  Returns -1 with errno set on failure.
int openRegular(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

void Files::openRandom(int number, const std::string& name, int recordLength, Access access) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Closed) close(number);
  const std::string path = resolve(name);
  int fd = -1;
  if (access == Access::ReadOnly) {
    fd = openRegular(path, O_RDONLY, 0);
    if (fd < 0 && errno == ENOENT) fd = openRegular(path, O_RDWR | O_CREAT | O_EXCL, 0666);
  } else {
    fd = openRegular(path, O_RDWR | O_CREAT, 0666);
  }
  if (fd < 0) {
    failFromErrno(errno);
    return;
  }
  struct stat st;
  fstat(fd, &st);
  ch.kind = Channel::Kind::Random;
  ch.fd = fd;
  ch.recordLength = std::max(recordLength, 1);
  ch.diskSize = st.st_size;
  ch.record.assign(static_cast<size_t>(ch.recordLength), 0);
  ch.blocks.assign(kBlockCount, Channel::Block{});
  ch.writeStart = 0;
  ch.writeBuffer.clear();
}

namespace {

bool flushWrites(Files::Channel& ch, int& err) {
  size_t done = 0;
  bool ok = true;
  while (done < ch.writeBuffer.size()) {
    ssize_t n = pwrite(ch.fd, ch.writeBuffer.data() + done, ch.writeBuffer.size() - done,
                       ch.writeStart + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  const int64_t end = ch.writeStart + static_cast<int64_t>(done);
  ch.diskSize = std::max(ch.diskSize, end);
  // Cached blocks that overlap the written range are stale now.
  for (auto& b : ch.blocks) {
    if (b.start >= 0 && b.start < ch.writeStart + static_cast<int64_t>(ch.writeBuffer.size()) &&
        b.start + kBlockSize > ch.writeStart) {
      b.start = -1;
    }
  }
  // What could not be written is dropped: it is reported once, and never
  // again at the close that follows.
  ch.writeBuffer.clear();
  return ok;
}

}  // namespace

const uint8_t* Files::readRecord(int number, double recordNumber) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Random) {
    fail(kBadFileNumber);
    std::fill(ch.record.begin(), ch.record.end(), 0);
    return ch.record.data();
  }
  if (!(recordNumber >= 0.5) || recordNumber > kMaxRecordNumber + 0.5) {
    std::fill(ch.record.begin(), ch.record.end(), 0);
    fail(kBadRecordNumber);
    return ch.record.data();
  }
  int64_t n = static_cast<int64_t>(recordNumber);
  if (static_cast<double>(n) != recordNumber) n = static_cast<int64_t>(std::nearbyint(recordNumber));
  if (n < 1) {
    std::fill(ch.record.begin(), ch.record.end(), 0);
    fail(kBadRecordNumber);
    return ch.record.data();
  }
  {
    // The usual case: the whole record lies in one cached block of the file
    // and nothing written is waiting for it.
    const int64_t L = ch.recordLength;
    const int64_t start = (n - 1) * L;
    const int64_t blockStart = start / kBlockSize * kBlockSize;
    const Channel::Block& b = ch.blocks[static_cast<size_t>(blockStart / kBlockSize) % kBlockCount];
    if (b.start == blockStart && start + L <= blockStart + b.size && ch.writeBuffer.empty()) {
      std::memcpy(ch.record.data(), b.data.data() + (start - blockStart), static_cast<size_t>(L));
      return ch.record.data();
    }
  }
  std::fill(ch.record.begin(), ch.record.end(), 0);
  const int64_t L = ch.recordLength;
  const int64_t start = (n - 1) * L;
  const int64_t end = start + L;
  // From the file, through the block cache.
  int64_t pos = start;
  const int64_t diskEnd = std::min(end, ch.diskSize);
  while (pos < diskEnd) {
    const int64_t blockStart = pos / kBlockSize * kBlockSize;
    Channel::Block& b = ch.blocks[static_cast<size_t>(blockStart / kBlockSize) % kBlockCount];
    if (b.start != blockStart) {
      b.data.resize(static_cast<size_t>(kBlockSize));
      int64_t got = 0;
      for (;;) {
        ssize_t r = pread(ch.fd, b.data.data() + got, static_cast<size_t>(kBlockSize - got),
                          blockStart + got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
          b.start = -1;
          failFromErrno(errno);
          return ch.record.data();
        }
        if (r == 0) break;
        got += r;
        if (got == kBlockSize) break;
      }
      b.start = blockStart;
      b.size = got;
    }
    const int64_t take = std::min(diskEnd, blockStart + b.size) - pos;
    if (take <= 0) break;
    std::memcpy(ch.record.data() + (pos - start), b.data.data() + (pos - blockStart),
                static_cast<size_t>(take));
    pos += take;
  }
  // Records written but not yet flushed.
  if (!ch.writeBuffer.empty()) {
    const int64_t ws = ch.writeStart;
    const int64_t we = ws + static_cast<int64_t>(ch.writeBuffer.size());
    const int64_t from = std::max(start, ws);
    const int64_t to = std::min(end, we);
    if (from < to) {
      std::memcpy(ch.record.data() + (from - start), ch.writeBuffer.data() + (from - ws),
                  static_cast<size_t>(to - from));
    }
  }
  return ch.record.data();
}

void Files::writeRecord(int number, double recordNumber, const uint8_t* bytes) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Random) {
    fail(kBadFileNumber);
    return;
  }
  if (!(recordNumber >= 0.5) || recordNumber > kMaxRecordNumber + 0.5) {
    fail(kBadRecordNumber);
    return;
  }
  const int64_t n = static_cast<int64_t>(std::nearbyint(recordNumber));
  const int64_t L = ch.recordLength;
  const int64_t start = (n - 1) * L;
  const bool appends = !ch.writeBuffer.empty() &&
                       start == ch.writeStart + static_cast<int64_t>(ch.writeBuffer.size()) &&
                       ch.writeBuffer.size() + static_cast<size_t>(L) <= kWriteBufferSize;
  if (!appends) {
    if (!ch.writeBuffer.empty()) {
      int err = 0;
      if (!flushWrites(ch, err)) {
        failFromErrno(err);
        return;
      }
    }
    ch.writeStart = start;
  }
  ch.writeBuffer.insert(ch.writeBuffer.end(), bytes, bytes + L);
}

int64_t Files::length(int number) {
  Channel& ch = channel(number);
  if (ch.kind == Channel::Kind::Closed) {
    fail(kBadFileNumber);
    return 0;
  }
  if (ch.kind == Channel::Kind::Output) {
    return ch.diskSize + static_cast<int64_t>(ch.output.size());
  }
  return std::max(ch.diskSize, ch.writeStart + static_cast<int64_t>(ch.writeBuffer.size()));
}

void Files::openOutput(int number, const std::string& name) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Closed) close(number);
  // The file is replaced, not written over: whatever stands under its name
  // (a symbolic or hard link to a database file, say) is removed first, so
  // that only the new file receives the report.  Where it cannot be removed
  // (a directory that may not be changed), an existing file is written over,
  // but never through a symbolic link.
  const std::string path = resolve(name);
  ::unlink(path.c_str());
  const int fd = openRegular(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    failFromErrno(errno);
    return;
  }
  ch.kind = Channel::Kind::Output;
  ch.fd = fd;
  ch.diskSize = 0;
  ch.output.clear();
}

namespace {

bool flushOutput(Files::Channel& ch, int& err) {
  size_t done = 0;
  bool ok = true;
  while (done < ch.output.size()) {
    ssize_t n = ::write(ch.fd, ch.output.data() + done, ch.output.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ch.diskSize += static_cast<int64_t>(done);
  ch.output.clear();
  return ok;
}

}  // namespace

void Files::writeText(int number, std::string_view bytes) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Output) {
    fail(kBadFileNumber);
    return;
  }
  ch.output.append(bytes);
  if (ch.output.size() >= kOutputBufferSize) {
    int err = 0;
    if (!flushOutput(ch, err)) failFromErrno(err);
  }
}

void Files::close(int number) {
  if (number < 1 || number > kChannels) return;
  Channel& ch = *channels_[static_cast<size_t>(number - 1)];
  if (ch.kind == Channel::Kind::Closed) return;
  int err = 0;
  bool ok = true;
  if (ch.kind == Channel::Kind::Random) ok = flushWrites(ch, err);
  if (ch.kind == Channel::Kind::Output) ok = flushOutput(ch, err);
  ::close(ch.fd);
  ch.fd = -1;
  ch.kind = Channel::Kind::Closed;
  ch.blocks.clear();
  ch.writeBuffer.clear();
  ch.output.clear();
  if (!ok) failFromErrno(err);
}

void Files::closeAll() {
  for (int i = 1; i <= kChannels; ++i) close(i);
}

void Files::closeAllQuietly() {
  for (auto& ch : channels_) {
    if (ch->kind == Channel::Kind::Closed) continue;
    int err = 0;
    if (ch->kind == Channel::Kind::Random) flushWrites(*ch, err);
    if (ch->kind == Channel::Kind::Output) flushOutput(*ch, err);
    ::close(ch->fd);
    ch->fd = -1;
    ch->kind = Channel::Kind::Closed;
    ch->blocks.clear();
  }
}

void Files::remove(const std::string& name) {
  checkInterrupt();
  const std::string path = resolve(name);
  if (::unlink(path.c_str()) != 0) {
    fail(errno == ENOENT ? kFileNotFound : codeForErrno(errno));
  }
}

}  // namespace korvel
