// Faults found in the console layer by fuzzing, one test each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/printer.h"
#include "support/harness.h"

namespace korvel {
namespace {

TEST(ReadNumberFaultTest, LongWholeNumberReadsAsTheNearestDouble) {
  // Beyond 15 digits a whole number no longer adds up exactly digit by
  // digit; the value must still be the double nearest to the text.
  for (const char* text : {"061554765693745254", "44763175962178574185", "30309254059469224775",
                           "7538831896433386048889776"}) {
    EXPECT_EQ(readNumberText(text), std::strtod(text, nullptr)) << text;
  }
}

TEST(ReadNumberFaultTest, LongWholeNumberIsNotReadPastTheEndOfItsText) {
  // Sixteen digits that fill their buffer (as a piece text fills its field):
  // nothing after the last digit may be read.  AddressSanitizer reports the
  // read of the byte after them.
  const std::string_view text = "1234567890123456";
  const std::unique_ptr<char[]> buffer(new char[text.size()]);
  std::memcpy(buffer.get(), text.data(), text.size());
  EXPECT_EQ(readNumberText({buffer.get(), text.size()}), 1234567890123456.0);
}

TEST(ReadNumberFaultTest, WholeNumberBeyondTheLargestDoubleIsNotInfinite) {
  const std::string text = "1" + std::string(400, '0');
  EXPECT_EQ(readNumberText(text), DBL_MAX);
  EXPECT_EQ(readNumberText("-" + text), -DBL_MAX);
}

TEST(DevicePrinterFaultTest, PrinterThatNobodyReadsIsOffLineNotAHang) {
  // A printer reached through a pipe (a spooler that is not running): the
  // open must not wait for a reader; the printer is off line.
  test::TempDir dir;
  const std::string path = dir.file("lp");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  struct Reporter : FaultReporter {
    std::atomic<int> code{0};
    void fault(int c) override { code = c; }
  } reporter;
  DevicePrinter printer(reporter, path);
  auto written = std::async(std::launch::async, [&] { printer.write("x\r\n"); });
  if (written.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
    // Let the waiting open go on, so that the test can end.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    written.wait();
    close(reader);
    FAIL() << "the write waited for a reader of the printer";
  }
  EXPECT_EQ(reporter.code, kDeviceFault);
}

}  // namespace
}  // namespace korvel
