// The program-wide state of one run, and the platform objects that every
// dialogue and chart works through.
//
// The run is one loop of dialogues on one thread.  Everything here lives for
// the whole run; each dialogue overwrites what it uses.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/files.h"
#include "console/printer.h"

namespace korvel {

// File channels.
constexpr int kIndividualsChannel = 1;
constexpr int kMarriagesChannel = 2;
constexpr int kNamesChannel = 3;
constexpr int kIndexChannel = 4;
constexpr int kReportChannel = 5;

// Record lengths.
constexpr int kIndividualRecordLength = 92;
constexpr int kMarriageRecordLength = 28;
constexpr int kNamePieceRecordLength = 21;
constexpr int kIndexEntryLength = 8 + 4;

// Fixed file names, appended to the data path.
inline constexpr const char* kIndividualsFileName = "indiv2.dat";
inline constexpr const char* kMarriagesFileName = "marr2.dat";
inline constexpr const char* kNamesFileName = "name2.dat";
inline constexpr const char* kIndexFileName = "korvel.idx";
inline constexpr const char* kAhnentafelReportName = "AHNENTAF.TXT";
// The descent-line report is created under the name the screen announces.
inline constexpr const char* kDescentReportName = "DESCDAT.TXT";

// Where a chart's report copies go besides the screen.
struct ReportDestination {
  bool diskOn = false;
  bool printerOn = false;
};

// Takes the lines of a chart's report file in place of the file on channel
// 5: a command's output.  Each line comes as code page 437 bytes, without
// its line end, exactly as the file would get it.
class ReportLines {
 public:
  virtual ~ReportLines() = default;
  virtual void line(std::string_view cp437) = 0;
};

struct Program {
  Program(Console& c, Files& f, Printer& p) : console(c), files(f), printer(p) {}

  Console& console;
  Files& files;
  Printer& printer;

  // The number of the step being carried out (shown by the failure handler).
  int stepNumber = 0;
  void step(int number) { stepNumber = number; }

  // The data directory as typed (code page 437, as shown on the screen),
  // always ending in "/", and the same as UTF-8, from which file names are
  // formed.
  std::string dataPath;
  std::string dataPathUtf8;
  // File names formed from the data path (empty until formed).
  std::string individualsName;
  std::string marriagesName;
  std::string namesName;
  std::string indexName;

  ReportDestination destination;
  // With diskOn, the report lines go here instead of to the report file
  // (none is opened); null in the dialogues.
  ReportLines* reportLines = nullptr;
  // Report files in UTF-8 instead of code page 437 (KORVEL_REPORT_ENCODING).
  bool reportFilesUtf8 = false;
  // Printer lines on the current page of a descent-line chart.
  int printerLineCount = 0;
  // Title of the lookup screen: "Ancestor" or "Descendant".
  std::string roleWord;

  // A line to show, and a key to wait for, before the title (a terminal too
  // small for the screen); empty for none.
  std::string startupNotice;
};

}  // namespace korvel
