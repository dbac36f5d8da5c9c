#include "charts/report.h"

#include "console/cp437.h"
#include "run/steps.h"

namespace korvel {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Where the centred title starts: a title of n characters gets
// kTitleCentre - n / 2 leading blanks.
constexpr size_t kTitleCentre = 38;

// The printer set-up: 12 characters per inch, left margin at column 10,
// right margin at column 90 (the bytes 10 and 90 are margin values).
constexpr std::string_view kCondensed = "\x1b:";
constexpr std::string_view kLeftMargin = "\x1bl\x0a";
constexpr std::string_view kRightMargin = "\x1bQZ";

// The printer reset: 10 characters per inch, left margin back to 0.
constexpr std::string_view kNormalPitch = "\x12";
constexpr std::string_view kNoLeftMargin{"\x1bl\x00", 3};

constexpr std::string_view kFormFeed = "\x0c";

// The names of the charts' print jobs.
constexpr std::string_view kAhnentafelJobTitle = "KORVEL Ahnentafel chart";
constexpr std::string_view kDescentJobTitle = "KORVEL descent-line chart";

// A printer command (set-up or reset), when printerOn.
void sendPrinterControl(Program& p, std::string_view bytes) {
  if (p.destination.printerOn) p.printer.control(bytes);
}

}  // namespace

const char* const kCreditLine = "     Produced by KORVEL, charts from PAF 2 data";

void chooseAhnentafelDestination(Program& p) {
  Console& c = p.console;
  p.step(step::kAhnenDestination);
  c.clear();
  c.writeLine();
  c.writeLine();
  c.moveToColumn(10);
  c.writePrompt({"Output to <", "P", ">rinter, <", "D", ">isk file, <", "B", ">oth, or <", "N",
                 ">either ? "});
  c.writeLine();
  // Any key answers; one that is not among the four letters means neither.
  const Key key = c.waitKey();
  p.destination = ReportDestination{};
  if (key.kind != Key::Kind::Char) return;
  switch (key.code) {
    case 'P':
    case 'p':
      p.destination.printerOn = true;
      break;
    case 'D':
    case 'd':
      p.destination.diskOn = true;
      break;
    case 'B':
    case 'b':
      p.destination.diskOn = true;
      p.destination.printerOn = true;
      break;
    default:
      break;
  }
  if (p.destination.printerOn) p.printer.beginReport(kAhnentafelJobTitle);
}

void chooseDescentDestination(Program& p) {
  Console& c = p.console;
  p.step(step::kDescentDestination);
  c.writeLine();
  c.moveToColumn(7);
  // "B" has no ">" after it in this prompt.
  c.writePrompt({"Send output to <", "D", ">isk file, <", "P", ">rinter, <", "B", "oth, or <", "N",
                 ">either ? "});
  const int choice = c.waitChoice("DdPpBbNn");
  p.destination = ReportDestination{};
  enum { kDisk = 1, kPrinter = 2, kBoth = 3, kNeither = 4 };
  if (choice == kDisk || choice == kBoth) {
    p.step(step::kDescentReportFile);
    c.writeLine();
    c.moveToColumn(15);
    c.write("Disk File will be ");
    c.setColour(kBright);
    c.write(p.dataPath + kDescentReportName);
    c.writeLine();
    c.setColour(kNormal);
    openReportFile(p, kDescentReportName);
    p.destination.diskOn = true;
    p.destination.printerOn = choice == kBoth;
  } else if (choice == kPrinter) {
    p.destination.printerOn = true;
  }
  if (p.destination.printerOn) p.printer.beginReport(kDescentJobTitle);
  if (choice != kNeither) {
    p.step(step::kDescentTitle);
    c.writeLine();
    c.writeLine();
    c.moveToColumn(15);
    c.write("Enter Title of Chart : ");
    const std::string title = centreTitle(c.readLine());
    writeFileLine(p, title);
    writeFileLine(p, " ");
    if (p.destination.printerOn) {
      p.step(step::kDescentPrinterWait);
      c.writeLine();
      c.moveToColumn(15);
      c.write("Press any key when printer is ready ");
      c.waitKey();
      p.step(step::kDescentTitleBlock);
      writePrinterLine(p, "");
      writePrinterLine(p, "");
      writePrinterLine(p, "");
      writePrinterLine(p, title);
      writePrinterLine(p, "");
      p.printerLineCount = 5;
    }
  }
  c.clear();
}

std::string centreTitle(std::string_view title) {
  const size_t half = title.size() / 2;
  // A title of 76 characters or more has no room left for centring and
  // starts at the margin.
  const size_t blanks = half < kTitleCentre ? kTitleCentre - half : 0;
  std::string centred(blanks, ' ');
  centred.append(title);
  return centred;
}

void openReportFile(Program& p, const std::string& fileName) {
  p.files.openOutput(kReportChannel, p.dataPathUtf8 + fileName);
}

void sendPrinterSetup(Program& p) {
  sendPrinterControl(p, kCondensed);
  sendPrinterControl(p, kLeftMargin);
  sendPrinterControl(p, kRightMargin);
}

void writeReportLine(Program& p, std::string_view line) {
  writeFileLine(p, line);
  writePrinterLine(p, line);
}

void writePrinter(Program& p, std::string_view bytes) {
  if (p.destination.printerOn) p.printer.write(bytes);
}

void writeFileLine(Program& p, std::string_view line) {
  if (!p.destination.diskOn) return;
  if (p.reportLines != nullptr) {
    p.reportLines->line(line);
    return;
  }
  if (p.reportFilesUtf8) {
    p.files.writeText(kReportChannel, cp437TextToUtf8(line), kLineEnd);
  } else {
    p.files.writeText(kReportChannel, line, kLineEnd);
  }
}

void writePrinterLine(Program& p, std::string_view line) {
  if (!p.destination.printerOn) return;
  // One write per line, so that a printer fault loses exactly this line.
  // Control codes in the text (a damaged name or place) go as blanks: they
  // would be commands to the printer.  The chart's own control bytes go
  // through writePrinter and writePrinterFormFeed.
  std::string bytes;
  bytes.reserve(line.size() + kLineEnd.size());
  for (const char ch : line) bytes.push_back(static_cast<unsigned char>(ch) < 32 ? ' ' : ch);
  bytes.append(kLineEnd);
  p.printer.write(bytes);
}

void writePrinterFormFeed(Program& p) {
  if (!p.destination.printerOn) return;
  std::string bytes(kFormFeed);
  bytes.append(kLineEnd);
  p.printer.write(bytes);
}

void finishReport(Program& p) {
  Console& c = p.console;
  p.step(step::kClosing);
  c.writeLine();
  c.writeLine(kCreditLine);
  p.step(step::kClosingCredit);
  writeFileLine(p, "");
  writeFileLine(p, kCreditLine);
  writePrinterLine(p, "");
  writePrinterLine(p, kCreditLine);
  writePrinterFormFeed(p);
  p.step(step::kClosingReset);
  sendPrinterControl(p, kNormalPitch);
  sendPrinterControl(p, kNoLeftMargin);
  p.step(step::kClosingChannels);
  for (int channel = 1; channel <= Files::kChannels; ++channel) p.files.close(channel);
  p.printer.release();
}

bool reportFilesInUtf8(const char* setting) {
  if (setting == nullptr) return false;
  std::string lower(setting);
  for (char& ch : lower) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return lower == "utf-8" || lower == "utf8";
}

}  // namespace korvel
