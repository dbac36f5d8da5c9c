#include "console/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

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

std::string MemoryVolume::key(const std::string& name) {
  const size_t slash = name.rfind('/');
  std::string k = slash == std::string::npos ? "./" + name : name;
  const size_t baseStart = slash == std::string::npos ? 2 : slash + 1;
  for (size_t i = baseStart; i < k.size(); ++i) {
    if (k[i] >= 'A' && k[i] <= 'Z') k[i] = static_cast<char>(k[i] - 'A' + 'a');
  }
  return k;
}

void MemoryVolume::put(const std::string& name, Bytes bytes) {
  putWritable(name, std::make_shared<Bytes>(std::move(bytes)));
}

void MemoryVolume::put(const std::string& name, std::string_view bytes) {
  put(name, Bytes(bytes));
}

void MemoryVolume::putShared(const std::string& name, std::shared_ptr<const Bytes> bytes) {
  files_[key(name)] = Entry{name, std::move(bytes), nullptr};
}

void MemoryVolume::putWritable(const std::string& name, std::shared_ptr<Bytes> bytes) {
  std::shared_ptr<const Bytes> view = bytes;
  files_[key(name)] = Entry{name, std::move(view), std::move(bytes)};
}

const MemoryVolume::Bytes* MemoryVolume::find(const std::string& name) const {
  const auto it = files_.find(key(name));
  return it == files_.end() ? nullptr : it->second.bytes.get();
}

std::shared_ptr<const MemoryVolume::Bytes> MemoryVolume::share(const std::string& name) const {
  const auto it = files_.find(key(name));
  return it == files_.end() ? nullptr : it->second.bytes;
}

std::shared_ptr<MemoryVolume::Bytes> MemoryVolume::shareWritable(const std::string& name) {
  const auto it = files_.find(key(name));
  if (it == files_.end()) return nullptr;
  Entry& entry = it->second;
  if (entry.writable == nullptr) {
    // Put shared: the holder's bytes stay as they are; the volume's file is
    // a copy from now on.
    entry.writable = std::make_shared<Bytes>(*entry.bytes);
    entry.bytes = entry.writable;
  }
  return entry.writable;
}

std::string MemoryVolume::text(const std::string& name) const {
  const Bytes* bytes = find(name);
  return bytes == nullptr ? std::string() : *bytes;
}

bool MemoryVolume::remove(const std::string& name) { return files_.erase(key(name)) != 0; }

std::vector<std::string> MemoryVolume::names() const {
  std::vector<std::string> all;
  for (const auto& [k, entry] : files_) all.push_back(entry.name);
  std::sort(all.begin(), all.end());
  return all;
}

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
  // The file's bytes when the channel works on a memory volume (fd is -1
  // then, and nothing is buffered), and the same bytes when the channel may
  // write them (null for a file opened read-only).
  std::shared_ptr<const MemoryVolume::Bytes> memory;
  std::shared_ptr<MemoryVolume::Bytes> memoryWritable;
  // A replacement file: the name it is to take, and the temporary name it
  // has meanwhile (empty when it has none).
  bool replacement = false;
  // A write to the file failed (and was reported): a replacement file is
  // then discarded, never put in place.
  bool failed = false;
  std::string target;
  std::string temporaryName;
};

Files::Files(FaultReporter& reporter, MemoryVolume* volume)
    : reporter_(reporter), volume_(volume) {
  for (int i = 0; i < kChannels; ++i) channels_.push_back(std::make_unique<Channel>());
}

void Files::useVolume(MemoryVolume* volume) {
  closeAllQuietly();
  volume_ = volume;
}

Files::~Files() {
  // Buffered bytes are written out; failures can no longer be reported.  An
  // uncommitted replacement file is discarded.
  for (auto& ch : channels_) {
    if (ch->kind == Channel::Kind::Closed) continue;
    if (ch->replacement) {
      discard(*ch);
      continue;
    }
    if (ch->kind == Channel::Kind::Random && !ch->writeBuffer.empty()) {
      [[maybe_unused]] ssize_t n = pwrite(ch->fd, ch->writeBuffer.data(), ch->writeBuffer.size(),
                                          ch->writeStart);
    }
    if (ch->kind == Channel::Kind::Output && !ch->output.empty()) {
      [[maybe_unused]] ssize_t n = ::write(ch->fd, ch->output.data(), ch->output.size());
    }
    if (ch->fd >= 0) ::close(ch->fd);
  }
}

void Files::fail(int code) {
  ++faults_;
  reporter_.fault(code);
}

void Files::failFromErrno(int err) {
  ++faults_;
  reporter_.systemFault(codeForErrno(err), err);
}

void Files::discard(Channel& ch) {
  if (ch.fd >= 0) ::close(ch.fd);
  if (ch.replacement && !ch.temporaryName.empty()) ::unlink(ch.temporaryName.c_str());
  ch.fd = -1;
  ch.memory.reset();
  ch.memoryWritable.reset();
  ch.kind = Channel::Kind::Closed;
  ch.blocks.clear();
  ch.writeBuffer.clear();
  ch.output.clear();
  ch.replacement = false;
  ch.failed = false;
  ch.target.clear();
  ch.temporaryName.clear();
}

void Files::openMemory(Channel& ch, std::shared_ptr<const MemoryVolume::Bytes> bytes,
                       std::shared_ptr<MemoryVolume::Bytes> writable, int recordLength) {
  ch.kind = Channel::Kind::Random;
  ch.fd = -1;
  ch.memory = std::move(bytes);
  ch.memoryWritable = std::move(writable);
  ch.recordLength = std::max(recordLength, 1);
  ch.diskSize = 0;
  ch.record.assign(static_cast<size_t>(ch.recordLength), 0);
  ch.blocks.clear();
  ch.writeStart = 0;
  ch.writeBuffer.clear();
}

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

namespace {

struct SplitName {
  std::string dir;   // with its "/", or "./" for a bare name
  std::string base;  // the last component
};

SplitName splitName(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"./", name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

// The entries of `dir` whose names match `base` ignoring case, sorted.
// Returns false with errno set when the directory cannot be read.
bool caseVariants(const std::string& dir, const std::string& base,
                  std::vector<std::string>& found) {
  found.clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, base.c_str()) == 0) found.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(found.begin(), found.end());
  return true;
}

bool isDirectory(const std::string& dir) {
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Temporary names in the data directory: "." + the file's name + "-" + six
// letters or digits (or, from older runs, digits "-" digits).  Matched
// without regard to case, as FAT may show them in capitals.
std::string temporaryPrefix(const std::string& base) { return "." + base + "-"; }

bool isTemporaryName(const std::string& entry, const std::string& base) {
  const std::string prefix = temporaryPrefix(base);
  if (entry.size() <= prefix.size() || strncasecmp(entry.c_str(), prefix.c_str(), prefix.size()) != 0) {
    return false;
  }
  const std::string rest = entry.substr(prefix.size());
  const bool sixAlnum = rest.size() == 6 && std::all_of(rest.begin(), rest.end(), [](char c) {
                          return std::isalnum(static_cast<unsigned char>(c)) != 0;
                        });
  const size_t dash = rest.find('-');
  const auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const bool pidAttempt = dash != std::string::npos && digits(rest.substr(0, dash)) &&
                          digits(rest.substr(dash + 1));
  return sixAlnum || pidAttempt;
}

// Six letters and digits for a temporary name.
std::string randomSuffix() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static uint64_t state = 0;
  if (state == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 20) ^
            (static_cast<uint64_t>(getpid()) << 40) ^ 0x9E3779B97F4A7C15ull;
  }
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    suffix.push_back(kLetters[state % (sizeof kLetters - 1)]);
  }
  return suffix;
}

}  // namespace

std::string Files::resolve(const std::string& name) {
  struct stat st;
  if (name.empty() || lstat(name.c_str(), &st) == 0) return name;
  const size_t slash = name.rfind('/');
  const SplitName split = splitName(name);
  if (split.base.empty()) return name;
  std::vector<std::string> variants;
  if (!caseVariants(split.dir, split.base, variants) || variants.empty()) return name;
  return slash == std::string::npos ? variants.front() : split.dir + variants.front();
}

void Files::removeOtherCases(const std::string& name) {
  const SplitName split = splitName(name);
  struct stat target;
  if (lstat(name.c_str(), &target) != 0) return;
  std::vector<std::string> variants;
  if (!caseVariants(split.dir, split.base, variants)) return;
  if (std::find(variants.begin(), variants.end(), split.base) == variants.end()) return;
  for (const std::string& v : variants) {
    if (v == split.base) continue;
    const std::string other = split.dir + v;
    struct stat st;
    if (lstat(other.c_str(), &st) != 0) continue;
    if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) continue;
    ::unlink(other.c_str());
  }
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
  struct stat st = {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // The cause shown under the failure report: a directory by that name
    // says so, anything else that is not a file is refused access.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

namespace {

// Creates a new, empty file in `dir` that is to become `base`, and returns
// its descriptor (-1 with errno set on failure).  Where the file system can
// (O_TMPFILE), the file has no name at all, so nothing is left of it however
// the program ends; elsewhere (FAT, NFS, CIFS, FUSE) it has a temporary name,
// put in `temporaryName`, which the program removes on every way out that it
// takes itself, and which a later run's removeLeftovers removes after a kill.
// The file is locked (flock) while it is written, so that no other run takes
// it for a leftover.
int createUnnamed(const std::string& dir, const std::string& base, std::string& temporaryName) {
  temporaryName.clear();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOSYS)) {
    const mode_t mask = umask(0);
    umask(mask);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = dir + temporaryPrefix(base) + randomSuffix();
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666 & ~mask);
      if (fd >= 0) {
        temporaryName = name;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

// Gives the nameless file `fd` the name `path`.  Returns false with errno
// set when it cannot (EEXIST when the name is taken).
bool linkNameless(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  const int viaProc = errno;
  if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != EEXIST) errno = viaProc;
  return false;
}

// Puts the finished file of a replacement channel in place under its
// target name, replacing the file of that name, and removes the name in
// other cases.  A nameless file is linked in straight away when nothing
// stands under the name (as after the index's Create, which deletes the
// old index first); otherwise it is linked under a temporary name and
// renamed over the old file, so that the old file stays whole until the new
// one replaces it.  Returns false with errno set on failure; the old file is
// then as it was.
bool putInPlace(int fd, const std::string& target, std::string& temporaryName) {
  const SplitName split = splitName(target);
  if (temporaryName.empty()) {
    std::vector<std::string> variants;
    const bool listed = caseVariants(split.dir, split.base, variants);
    if (listed && variants.empty()) {
      if (linkNameless(fd, target)) return true;
      if (errno != EEXIST) return false;
    }
    for (int attempt = 0;; ++attempt) {
      const std::string name = split.dir + temporaryPrefix(split.base) + randomSuffix();
      if (linkNameless(fd, name)) {
        temporaryName = name;
        break;
      }
      if (errno != EEXIST || attempt == 100) return false;
    }
  }
  if (std::rename(temporaryName.c_str(), target.c_str()) != 0) return false;
  temporaryName.clear();  // it is the file itself now
  Files::removeOtherCases(target);
  return true;
}

}  // namespace

void Files::openRandom(int number, const std::string& name, int recordLength, Access access) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Closed) close(number);
  if (volume_ != nullptr) {
    if (splitName(name).base.empty()) {
      failFromErrno(ENOENT);
      return;
    }
    if (access == Access::ReadOnly) {
      // A missing file reads as empty and is not created.
      std::shared_ptr<const MemoryVolume::Bytes> bytes = volume_->share(name);
      if (bytes == nullptr) bytes = std::make_shared<const MemoryVolume::Bytes>();
      openMemory(ch, std::move(bytes), nullptr, recordLength);
      return;
    }
    std::shared_ptr<MemoryVolume::Bytes> bytes = volume_->shareWritable(name);
    if (bytes == nullptr) {
      bytes = std::make_shared<MemoryVolume::Bytes>();
      volume_->putWritable(name, bytes);
    }
    openMemory(ch, bytes, bytes, recordLength);
    return;
  }
  const std::string path = resolve(name);
  int fd = -1;
  bool missing = false;
  if (access == Access::ReadOnly) {
    fd = openRegular(path, O_RDONLY, 0);
    // A missing file in a directory that is there reads as empty.
    missing = fd < 0 && errno == ENOENT && !splitName(path).base.empty() &&
              isDirectory(splitName(path).dir);
  } else {
    fd = openRegular(path, O_RDWR | O_CREAT, 0666);
  }
  if (fd < 0 && !missing) {
    failFromErrno(errno);
    return;
  }
  struct stat st {};
  if (fd >= 0) fstat(fd, &st);
  ch.kind = Channel::Kind::Random;
  ch.fd = fd;
  ch.recordLength = std::max(recordLength, 1);
  ch.diskSize = st.st_size;
  ch.record.assign(static_cast<size_t>(ch.recordLength), 0);
  ch.blocks.assign(kBlockCount, Channel::Block{});
  ch.writeStart = 0;
  ch.writeBuffer.clear();
}

void Files::openReplacement(int number, const std::string& name, int recordLength) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Closed) close(number);
  const SplitName split = splitName(name);
  if (split.base.empty()) {
    failFromErrno(ENOENT);
    return;
  }
  if (volume_ != nullptr) {
    auto bytes = std::make_shared<MemoryVolume::Bytes>();
    openMemory(ch, bytes, bytes, recordLength);
    ch.replacement = true;
    ch.target = name;
    return;
  }
  std::string temporaryName;
  const int fd = createUnnamed(split.dir, split.base, temporaryName);
  if (fd < 0) {
    failFromErrno(errno);
    return;
  }
  ch.kind = Channel::Kind::Random;
  ch.fd = fd;
  ch.recordLength = std::max(recordLength, 1);
  ch.diskSize = 0;
  ch.record.assign(static_cast<size_t>(ch.recordLength), 0);
  ch.blocks.assign(kBlockCount, Channel::Block{});
  ch.writeStart = 0;
  ch.writeBuffer.clear();
  ch.replacement = true;
  ch.target = name;
  ch.temporaryName = temporaryName;
}

namespace {

bool flushWrites(Files::Channel& ch, int& err);

}  // namespace

void Files::commit(int number) {
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Random || !ch.replacement) {
    close(number);
    return;
  }
  if (ch.memory != nullptr) {
    volume_->putWritable(ch.target, ch.memoryWritable);
    discard(ch);
    return;
  }
  if (ch.failed) {
    // A write failed and was reported: the file is not whole.
    discard(ch);
    return;
  }
  int err = 0;
  bool ok = flushWrites(ch, err);
  if (ok && fsync(ch.fd) != 0) {
    ok = false;
    err = errno;
  }
  // The directory is not synced: a crash before the system writes the
  // rename out leaves the previous file, which is whole too, and each build
  // is spared a wait for the journal.
  if (ok && !putInPlace(ch.fd, ch.target, ch.temporaryName)) {
    ok = false;
    err = errno;
  }
  discard(ch);
  if (!ok) failFromErrno(err);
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
      ch.failed = true;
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
  if (ch.memory != nullptr) {
    const int64_t L = ch.recordLength;
    const int64_t start = (n - 1) * L;
    const int64_t size = static_cast<int64_t>(ch.memory->size());
    // Copied, so that the record stays as read whatever is written next.
    if (start + L <= size) {
      std::memcpy(ch.record.data(), ch.memory->data() + start, static_cast<size_t>(L));
      return ch.record.data();
    }
    std::fill(ch.record.begin(), ch.record.end(), 0);
    if (start < size) {
      std::memcpy(ch.record.data(), ch.memory->data() + start, static_cast<size_t>(size - start));
    }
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
  if (ch.memory != nullptr) {
    if (ch.memoryWritable == nullptr) {
      // Opened read-only, as a file opened for reading only on disk.
      failFromErrno(EBADF);
      return;
    }
    MemoryVolume::Bytes& m = *ch.memoryWritable;
    if (static_cast<int64_t>(m.size()) < start + L) m.resize(static_cast<size_t>(start + L), 0);
    std::memcpy(m.data() + start, bytes, static_cast<size_t>(L));
    return;
  }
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
  if (ch.memory != nullptr) return static_cast<int64_t>(ch.memory->size());
  if (ch.kind == Channel::Kind::Output) {
    return ch.diskSize + static_cast<int64_t>(ch.output.size());
  }
  return std::max(ch.diskSize, ch.writeStart + static_cast<int64_t>(ch.writeBuffer.size()));
}

void Files::openOutput(int number, const std::string& name) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Closed) close(number);
  const SplitName split = splitName(name);
  if (split.base.empty()) {
    failFromErrno(ENOENT);
    return;
  }
  if (volume_ != nullptr) {
    auto bytes = std::make_shared<MemoryVolume::Bytes>();
    openMemory(ch, bytes, bytes, 1);
    ch.kind = Channel::Kind::Output;
    ch.replacement = true;
    ch.target = name;
    return;
  }
  // The report is written as a file of its own and takes the name when the
  // channel is closed, replacing whatever stands under the name in any case
  // (an older report, or a symbolic or hard link to a database file, which
  // is replaced, not written through).
  std::string temporaryName;
  int fd = createUnnamed(split.dir, split.base, temporaryName);
  bool replacement = fd >= 0;
  if (fd < 0) {
    // A directory that may not be changed: an existing report that may be
    // written is written over in place, but never through a symbolic link.
    const int err = errno;
    const std::string left = resolve(name);
    struct stat st;
    if ((err == EACCES || err == EPERM) && lstat(left.c_str(), &st) == 0) {
      fd = openRegular(left, O_WRONLY | O_TRUNC | O_NOFOLLOW, 0);
    }
    if (fd < 0) {
      failFromErrno(err);
      return;
    }
  }
  ch.kind = Channel::Kind::Output;
  ch.fd = fd;
  ch.diskSize = 0;
  ch.output.clear();
  ch.replacement = replacement;
  ch.target = name;
  ch.temporaryName = temporaryName;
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
      ch.failed = true;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ch.diskSize += static_cast<int64_t>(done);
  ch.output.clear();
  return ok;
}

}  // namespace

void Files::writeText(int number, std::string_view bytes, std::string_view more) {
  checkInterrupt();
  Channel& ch = channel(number);
  if (ch.kind != Channel::Kind::Output) {
    fail(kBadFileNumber);
    return;
  }
  if (ch.memory != nullptr) {
    ch.memoryWritable->append(bytes);
    ch.memoryWritable->append(more);
    return;
  }
  ch.output.append(bytes);
  ch.output.append(more);
  if (ch.output.size() >= kOutputBufferSize) {
    int err = 0;
    if (!flushOutput(ch, err)) failFromErrno(err);
  }
}

void Files::close(int number) {
  if (number < 1 || number > kChannels) return;
  Channel& ch = *channels_[static_cast<size_t>(number - 1)];
  if (ch.kind == Channel::Kind::Closed) return;
  if (ch.kind == Channel::Kind::Output && ch.replacement) {
    // The report takes its name now, whole; one whose writing failed (and
    // was reported) is discarded and the older report stays.
    if (ch.failed) {
      discard(ch);
      return;
    }
    if (ch.memory != nullptr) {
      volume_->putWritable(ch.target, ch.memoryWritable);
      discard(ch);
      return;
    }
    int err = 0;
    bool ok = flushOutput(ch, err);
    if (ok && !putInPlace(ch.fd, ch.target, ch.temporaryName)) {
      ok = false;
      err = errno;
    }
    discard(ch);
    if (!ok) failFromErrno(err);
    return;
  }
  int err = 0;
  bool ok = true;
  if (ch.kind == Channel::Kind::Random && !ch.replacement) ok = flushWrites(ch, err);
  if (ch.kind == Channel::Kind::Output) ok = flushOutput(ch, err);
  discard(ch);
  if (!ok) failFromErrno(err);
}

void Files::closeAll() {
  for (int i = 1; i <= kChannels; ++i) close(i);
}

void Files::closeAllQuietly() {
  for (auto& ch : channels_) {
    if (ch->kind == Channel::Kind::Closed) continue;
    int err = 0;
    if (ch->kind == Channel::Kind::Random && !ch->replacement) flushWrites(*ch, err);
    if (ch->kind == Channel::Kind::Output && !ch->replacement) flushOutput(*ch, err);
    discard(*ch);
  }
}

void Files::removeLeftovers(const std::string& name) {
  if (volume_ != nullptr) return;
  const SplitName split = splitName(name);
  if (split.base.empty()) return;
  DIR* d = opendir(split.dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> found;
  while (dirent* e = readdir(d)) {
    if (isTemporaryName(e->d_name, split.base)) found.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& entry : found) {
    const std::string path = split.dir + entry;
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
      fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) continue;
    struct stat st;
    // A file that another run holds locked is still being written.
    const bool leftover = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                          (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK);
    if (leftover) ::unlink(path.c_str());
    ::close(fd);
  }
}

void Files::remove(const std::string& name) {
  checkInterrupt();
  const SplitName split = splitName(name);
  std::vector<std::string> variants;
  if (split.base.empty()) {
    failFromErrno(ENOENT);
    return;
  }
  if (volume_ != nullptr) {
    volume_->remove(name);
    return;
  }
  if (!caseVariants(split.dir, split.base, variants)) {
    failFromErrno(errno);
    return;
  }
  for (const std::string& v : variants) {
    if (::unlink((split.dir + v).c_str()) != 0 && errno != ENOENT) {
      failFromErrno(errno);
      return;
    }
  }
}

}  // namespace korvel
