// The choice of the run's printer from KORVEL_PRINTER, and a CUPS printer
// without a server to talk to.  Printing through a real CUPS server is
// tested by the scripts in tests/cups/.
#include "console/cups_printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace korvel {
namespace {

struct Reporter : FaultReporter {
  std::vector<int> codes;
  void fault(int code) override { codes.push_back(code); }
};

// Points libcups at a socket that nobody serves, for one test: no CUPS
// server answers, and the machine's own is never asked.
class NoCupsServer {
 public:
  NoCupsServer() : dir_(), socket_(dir_.file("cups.sock")) { cupsSetServer(socket_.c_str()); }
  ~NoCupsServer() { cupsSetServer(nullptr); }

 private:
  test::TempDir dir_;
  std::string socket_;
};

TEST(PrinterSettingTest, PathsAndCupsDestinations) {
  using Kind = PrinterSetting::Kind;
  const struct {
    const char* value;
    Kind kind;
    std::string name;
  } cases[] = {
      {nullptr, Kind::Unset, ""},
      {"", Kind::Unset, ""},
      {"/dev/usb/lp0", Kind::Device, "/dev/usb/lp0"},
      {"printer.out", Kind::Device, "printer.out"},  // a relative path
      {"cups:", Kind::Cups, ""},                     // the default destination
      {"cups:laser", Kind::Cups, "laser"},
      {"cups:laser/duplex", Kind::Cups, "laser/duplex"},  // an instance
      {"cups", Kind::Device, "cups"},
      {"/tmp/cups:x", Kind::Device, "/tmp/cups:x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    const PrinterSetting setting = readPrinterSetting(c.value);
    EXPECT_EQ(setting.kind, c.kind);
    EXPECT_EQ(setting.name, c.name);
  }
}

TEST(ChoosePrinterTest, SettingDecidesAndWithoutCupsTheBuildDeviceServes) {
  NoCupsServer noServer;
  test::TempDir dir;
  const std::string buildDevice = dir.file("lp0");
  const std::string named = dir.file("usb-lp0");
  dir.write("lp0", "");
  dir.write("usb-lp0", "");
  Reporter reporter;

  std::unique_ptr<Printer> unset = choosePrinter(reporter, nullptr, buildDevice);
  std::unique_ptr<Printer> device = choosePrinter(reporter, named.c_str(), buildDevice);
  std::unique_ptr<Printer> cups = choosePrinter(reporter, "cups:laser", buildDevice);
  EXPECT_NE(dynamic_cast<DevicePrinter*>(unset.get()), nullptr);
  EXPECT_NE(dynamic_cast<DevicePrinter*>(device.get()), nullptr);
  EXPECT_NE(dynamic_cast<CupsPrinter*>(cups.get()), nullptr);
  unset->write("to the build's device\r\n");
  device->write("to the named device\r\n");
  unset->release();
  device->release();
  EXPECT_EQ(dir.read("lp0"), "to the build's device\r\n");
  EXPECT_EQ(dir.read("usb-lp0"), "to the named device\r\n");
  EXPECT_TRUE(reporter.codes.empty());
  EXPECT_FALSE(cupsHasDefaultDestination());
}

TEST(CupsPrinterTest, NoServerIsOffLineAtEveryWriteUntilTheReportEnds) {
  NoCupsServer noServer;
  Reporter reporter;
  CupsPrinter printer(reporter, "");
  printer.beginReport("KORVEL Ahnentafel chart");
  printer.control("\x1b:");
  printer.write("a line\r\n");
  printer.write("another\r\n");
  // No job was opened, so there is none to finish or cancel.
  printer.release();
  printer.abandon();
  EXPECT_EQ(reporter.codes, (std::vector<int>{kDeviceFault, kDeviceFault, kDeviceFault}));
}

}  // namespace
}  // namespace korvel
