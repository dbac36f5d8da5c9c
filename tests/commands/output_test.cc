// A command's chart output: the report file's lines, in UTF-8 with LF or as
// the code page 437 bytes with CR LF.
#include "commands/output.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace korvel::test {
namespace {

using commands::ChartOutput;
using commands::OutputEncoding;

std::string written(OutputEncoding encoding, const std::vector<std::string>& lines) {
  std::ostringstream out;
  ChartOutput output(out, encoding);
  for (const std::string& line : lines) output.line(line);
  EXPECT_TRUE(output.finish());
  return out.str();
}

// Lines that put bytes from 0x7f up at every place of the eight-byte words
// the ASCII runs are checked in, at the start, the end and alone; with
// every byte there is, and a line longer than a whole block of output.
std::vector<std::string> awkwardLines() {
  std::vector<std::string> lines = {"", "x", "\x7f", "\xff", "plain ASCII line of text"};
  for (size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 40u}) {
    for (size_t at = 0; at < length; ++at) {
      for (const char high : {'\x7f', '\x80', '\x81', '\xfe', '\xff'}) {
        std::string line(length, 'a');
        line[at] = high;
        lines.push_back(line);
      }
    }
  }
  std::string every;
  for (int byte = 1; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
  lines.push_back(every);
  lines.push_back(std::string(200000, 'z') + "\x81" + std::string(3, 'z'));
  return lines;
}

TEST(ChartOutput, Utf8LinesAreTheReportFileLinesWithLf) {
  const std::vector<std::string> lines = awkwardLines();
  std::string expected;
  for (const std::string& line : lines) expected += cp437TextToUtf8(line) + "\n";
  EXPECT_EQ(written(OutputEncoding::kUtf8, lines), expected);
}

TEST(ChartOutput, Cp437LinesAreTheBytesWithCrLf) {
  const std::vector<std::string> lines = awkwardLines();
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  EXPECT_EQ(written(OutputEncoding::kCp437, lines), expected);
}

}  // namespace
}  // namespace korvel::test
