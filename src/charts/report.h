// Where a chart's report goes, and the steps that both charts share: the
// destination dialogues, the report file, the printer set-up, the routing of
// one report line, and the report closing.
//
// Report lines reach the file and the printer as code page 437 bytes, each
// ending with CR LF (the file in UTF-8 instead when p.reportFilesUtf8 is
// set); the screen copy is each chart's own business.  The printer learns
// where a report begins (in the destination dialogues, with the chart's job
// title) and where it ends (the report closing, or the chart's own end when
// it is cut short).
#pragma once

#include <string>
#include <string_view>

#include "run/program.h"

namespace korvel {

// The line that ends every report (five blanks first).
extern const char* const kCreditLine;

// The Ahnentafel chart's dialogue: Printer, Disk file, Both or Neither; any
// other key means neither.  Sets p.destination.
void chooseAhnentafelDestination(Program& p);

// The descent-line chart's dialogue: Disk file, Printer, Both or Neither
// (other keys ignored).  Sets p.destination, announces and creates the
// report file, asks for the chart title, waits for the printer and writes
// the title block; sets p.printerLineCount.  Ends with a cleared screen.
void chooseDescentDestination(Program& p);

// The title as stored: centred with 38 - length / 2 leading blanks (the
// half rounded down); a title too long for that starts at the margin.
std::string centreTitle(std::string_view title);

// Creates the report file p.dataPathUtf8 + fileName on channel 5.  It takes
// its name, replacing the older report, only when channel 5 is closed by
// finishReport or by the descent-line chart's end when it is cut short; a
// failed write or Abort leaves the older report as it was.
void openReportFile(Program& p, const std::string& fileName);

// The printer set-up sequences of the Ahnentafel chart (printer commands).
void sendPrinterSetup(Program& p);

// One report line to the file (when diskOn) and the printer (when
// printerOn, with control codes as blanks), each followed by CR LF.  The
// printer gets the line and its CR LF as one write, so that a printer fault
// answered with Retry loses exactly that line.  No step number is set here:
// a failure is shown under the step of the chart that sent the line.
void writeReportLine(Program& p, std::string_view line);
// Bytes to the printer alone, when printerOn (no line end added).
void writePrinter(Program& p, std::string_view bytes);
// One line to the file alone, when diskOn (in UTF-8 when p.reportFilesUtf8),
// or to p.reportLines when a command has set it.
void writeFileLine(Program& p, std::string_view line);
// One line to the printer alone, when printerOn.  Codes below 32 in the
// line are sent as blanks, so that no text of the database reaches the
// printer as a command; the report file keeps them as stored.
void writePrinterLine(Program& p, std::string_view line);
// A form feed and CR LF to the printer, as one write, when printerOn.
void writePrinterFormFeed(Program& p);

// The report closing: the credit line to the screen, the file and the
// printer, the printer's form feed and reset, all channels closed and the
// printer let go (its print job finished).  The restart dialogue follows.
void finishReport(Program& p);

// The KORVEL_REPORT_ENCODING setting: true for "utf-8" (or "utf8", any
// case), the report files then being written in UTF-8; anything else keeps
// code page 437.
bool reportFilesInUtf8(const char* setting);

}  // namespace korvel
