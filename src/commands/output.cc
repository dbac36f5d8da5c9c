#include "commands/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "console/cp437.h"

namespace korvel::commands {
namespace {

constexpr size_t kBlock = 1 << 16;

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

bool parseEncoding(std::string_view text, OutputEncoding& encoding) {
  const std::string lower = lowerAscii(text);
  if (lower == "utf-8" || lower == "utf8") {
    encoding = OutputEncoding::kUtf8;
    return true;
  }
  if (lower == "cp437" || lower == "ibm437" || lower == "437") {
    encoding = OutputEncoding::kCp437;
    return true;
  }
  return false;
}

ChartOutput::ChartOutput(std::ostream& out, OutputEncoding encoding)
    : out_(&out), encoding_(encoding) {
  capacity_ = 2 * kBlock;
  buffer_.reset(new char[capacity_]);
  if (&out == &std::cout) {
    std::cout.flush();
    fd_ = 1;
  }
}

ChartOutput::~ChartOutput() {
  if (ownFd_ && fd_ >= 0) ::close(fd_);
}

bool ChartOutput::openFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  fd_ = fd;
  ownFd_ = true;
  return true;
}

char* ChartOutput::room(size_t bytes) {
  if (used_ + bytes > capacity_) {
    writeOut();
    if (bytes > capacity_) {
      capacity_ = bytes + kBlock;
      buffer_.reset(new char[capacity_]);
    }
  }
  return buffer_.get() + used_;
}

void ChartOutput::line(std::string_view cp437) {
  const char* const text = cp437.data();
  const size_t size = cp437.size();
  if (encoding_ == OutputEncoding::kCp437) {
    char* const at = room(size + 2);
    std::memcpy(at, text, size);
    at[size] = '\r';
    at[size + 1] = '\n';
    used_ += size + 2;
  } else {
    // As a UTF-8 report file has it (cp437TextToUtf8), with LF.  A glyph
    // takes at most three bytes.  Most lines are plain ASCII: they are
    // checked eight bytes at a time and copied whole.
    char* at = room(3 * size + 1);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      // A byte of 0x7f or more has its top bit set, here or once 1 is added
      // to it (a carry out of a byte comes only from one of 0xff).
      constexpr uint64_t kOnes = 0x0101010101010101u;
      if (((word + kOnes) | word) & (kOnes << 7)) break;
    }
    std::memcpy(at, text, i);
    at += i;
    for (; i < size; ++i) {
      const auto byte = static_cast<uint8_t>(text[i]);
      if (byte < 0x7f) {
        *at++ = text[i];
      } else {
        at = putGlyphUtf8(at, byte);
      }
    }
    *at++ = '\n';
    used_ = static_cast<size_t>(at - buffer_.get());
  }
  if (used_ >= kBlock) writeOut();
}

void ChartOutput::failWith(int error) {
  failed_ = true;
  error_ = error != 0 ? std::strerror(error) : "the write failed";
}

void ChartOutput::writeOut() {
  if (!failed_ && used_ > 0) {
    if (fd_ >= 0) {
      size_t done = 0;
      while (done < used_) {
        const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          failWith(n < 0 ? errno : ENOSPC);
          break;
        }
        done += static_cast<size_t>(n);
      }
    } else {
      out_->write(buffer_.get(), static_cast<std::streamsize>(used_));
      if (!*out_) failWith(0);
    }
  }
  used_ = 0;
}

bool ChartOutput::finish() {
  writeOut();
  if (!failed_ && fd_ < 0) {
    out_->flush();
    if (!*out_) failWith(0);
  }
  if (ownFd_) {
    // Only the regular file this command made is removed: FILE may name a
    // device (/dev/full, a terminal), a FIFO or a link to one of them, and
    // those are the user's, not a chart cut short.
    struct stat opened {};
    const bool ownFile = ::fstat(fd_, &opened) == 0 && S_ISREG(opened.st_mode);
    if (::close(fd_) != 0 && !failed_) failWith(errno);
    fd_ = -1;
    ownFd_ = false;
    struct stat named {};
    if (failed_ && ownFile && ::lstat(path_.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlink(path_.c_str());
    }
  }
  return !failed_;
}

}  // namespace korvel::commands
