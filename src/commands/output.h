// Where a command's chart goes: standard output or --output FILE, in the
// encoding of --encoding.
//
//   utf-8  (the default) the report file's lines in UTF-8, LF line ends
//   cp437  the report file's bytes exactly: code page 437, CR LF
//
// The chart writers hand over the report file's lines (ReportLines); a
// command's output is therefore the report file by construction.  Lines are
// gathered and written in large blocks.  A write that fails is remembered
// and nothing more is written; finish() says whether all went out.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "run/program.h"

namespace korvel::commands {

enum class OutputEncoding { kUtf8, kCp437 };

// "utf-8" (also "utf8", any case) or "cp437" (also "ibm437", "437"); false
// for anything else.
bool parseEncoding(std::string_view text, OutputEncoding& encoding);

class ChartOutput : public ReportLines {
 public:
  ChartOutput(std::ostream& out, OutputEncoding encoding);
  ~ChartOutput() override;

  // Opens `path` for the output instead of the stream given; false with
  // error() set when it cannot be created.
  bool openFile(const std::string& path);

  void line(std::string_view cp437) override;
  // Writes out what is gathered and flushes; false when any write failed,
  // with error() saying why.  A file that failed is removed.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  void writeOut();
  // Room for `bytes` more bytes after what is gathered.
  char* room(size_t bytes);
  void failWith(int error);

  std::ostream* out_;
  // Standard output and FILE are written with the system's writes, so that
  // every failure is seen with its cause; -1 for another stream (tests).
  int fd_ = -1;
  bool ownFd_ = false;
  std::string path_;
  OutputEncoding encoding_;
  // The gathered bytes: a block and room for a line beyond it, grown for a
  // line longer than that.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace korvel::commands
