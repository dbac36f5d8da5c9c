#include "commands/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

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
  buffer_.reserve(kBlock + 1024);
}

ChartOutput::~ChartOutput() = default;

bool ChartOutput::openFile(const std::string& path) {
  auto file = std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc);
  if (!*file) {
    error_ = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  file_ = std::move(file);
  out_ = file_.get();
  return true;
}

void ChartOutput::line(std::string_view cp437) {
  if (encoding_ == OutputEncoding::kCp437) {
    buffer_.append(cp437);
    buffer_.append("\r\n");
  } else {
    // As a UTF-8 report file has it (cp437TextToUtf8), with LF.
    for (const char c : cp437) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte < 0x7f) {
        buffer_.push_back(c);
      } else {
        appendGlyphUtf8(buffer_, byte);
      }
    }
    buffer_.push_back('\n');
  }
  if (buffer_.size() >= kBlock) writeOut();
}

void ChartOutput::writeOut() {
  if (!failed_ && !buffer_.empty()) {
    errno = 0;
    out_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    if (!*out_) {
      failed_ = true;
      error_ = errno != 0 ? std::strerror(errno) : "the write failed";
    }
  }
  buffer_.clear();
}

bool ChartOutput::finish() {
  writeOut();
  if (!failed_) {
    errno = 0;
    out_->flush();
    if (!*out_) {
      failed_ = true;
      error_ = errno != 0 ? std::strerror(errno) : "the write failed";
    }
  }
  if (file_) {
    static_cast<std::ofstream&>(*file_).close();
    if (!failed_ && !*file_) {
      failed_ = true;
      error_ = std::strerror(errno);
    }
    if (failed_) std::remove(path_.c_str());
  }
  return !failed_;
}

}  // namespace korvel::commands
