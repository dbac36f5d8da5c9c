#include "flow/main_flow.h"

#include "charts/ahnentafel.h"
#include "charts/descent.h"
#include "console/ending.h"
#include "run/failure.h"
#include "run/steps.h"
#include "run/version.h"
#include "index/ancestor_index.h"

namespace korvel {

// Second and third title lines (the second is 24 characters long).
const char* const kMakerLine = "Charts from PAF 2 data files - KORVEL team";

std::string smallTerminalNotice(int columns, int rows) {
  // One short side is enough for the notice: 100 x 20 gives it, 80 x 25 does not.
  if (columns >= Screen::kColumns && rows >= Screen::kDefaultRows) return {};
  return "Terminal is " + std::to_string(columns) + " x " + std::to_string(rows) + "; KORVEL needs " +
         std::to_string(Screen::kColumns) + " x " + std::to_string(Screen::kDefaultRows) +
         ". Press any key.";
}

void showStartupNotice(Program& p) {
  Console& c = p.console;
  c.clear();
  c.write(p.startupNotice);
  c.waitKey();
}

// Runs once, ahead of the loop; no FlowStep leads back to the title.
void startProgram(Program& p) {
  Console& c = p.console;
  p.step(step::kTitle);
  c.clear();
  p.files.closeAll();
  c.moveToColumn(35);
  c.writeLine("KORVEL.EXE");
  c.moveToColumn(28);
  c.writeLine(kVersionLine);
  c.moveToColumn(18);
  c.writeLine(kMakerLine);
}

void newDataPath(Program& p) {
  p.step(step::kNewDataPath);
  p.console.writeLine();
  p.console.writeLine();
  p.console.writeLine();
  p.dataPath.clear();
  p.dataPathUtf8.clear();
}

void pathPrompt(Program& p) {
  Console& c = p.console;
  p.step(step::kPathPrompt);
  c.moveToColumn(15);
  c.writePrompt({"Enter ", "drive:\\path", " of ", "PAF", " data files ?  "});
  // The same line is kept in two encodings: dataPath is for showing on the screen, dataPathUtf8
  // for forming file names. Both must be changed together.
  p.dataPath = c.readLine();
  p.dataPathUtf8 = c.lastLineUtf8();
  // An added slash lets file names simply be appended: "/home/paf" gives "/home/paf/indiv2.dat".
  // An empty answer becomes "/".
  if (p.dataPath.empty() || p.dataPath.back() != '/') {
    p.dataPath.push_back('/');
    p.dataPathUtf8.push_back('/');
  }
  p.individualsName = p.dataPathUtf8 + kIndividualsFileName;
}

// The step number must stay kExistenceTest while the file calls run, because the failure handler
// throws PathFailure for that step alone. Under another number a failed open would end in the
// Abort/Retry prompt.
FlowStep existenceTest(Program& p) {
  Console& c = p.console;
  try {
    // The test only looks: a missing file reads as empty and an empty one is
    // left as it is, so nothing in the data directory is created or deleted
    // (which also lets a read-only directory pass).
    p.step(step::kExistenceTest);
    p.files.close(kIndividualsChannel);
    p.files.openRandom(kIndividualsChannel, p.individualsName, 128, Access::ReadOnly);
    // Only zero or not zero matters here; no record is read, so the open need not use the
    // individuals' record length.
    const int64_t length = p.files.length(kIndividualsChannel);
    p.files.close(kIndividualsChannel);
    if (length != 0) return FlowStep::IndexStep;
  } catch (const PathFailure&) {
    // The handler has already shown the path report and the prompt, so only the key is still to be
    // read.
    return FlowStep::ReenterChoice;
  }
  p.step(step::kNotFound);
  c.writeLine();
  c.setColour(kBright);
  c.moveToColumn(15);
  c.write("PAF ");
  c.setColour(kNormal);
  c.write("data not found in ");
  c.setColour(kBright);
  c.writeLine(p.dataPath);
  c.setColour(kNormal);
  c.writeLine();
  c.moveToColumn(15);
  c.writePrompt({"Press <", "R", ">e-enter or <", "Q", ">uit"});
  c.writeLine();
  return FlowStep::ReenterChoice;
}

FlowStep reenterChoice(Program& p) {
  p.step(step::kReenterChoice);
  // Quit leads to the restart dialogue and does not end the program.
  return p.console.waitChoice("RrQq") == 1 ? FlowStep::PathPrompt : FlowStep::Restart;
}

FlowStep chartMenu(Program& p) {
  Console& c = p.console;
  p.step(step::kChartMenu);
  c.clear();
  p.namesName = p.dataPathUtf8 + kNamesFileName;
  p.marriagesName = p.dataPathUtf8 + kMarriagesFileName;
  c.moveToColumn(15);
  c.writePrompt({"<", "D", ">escendant chart or <", "A", ">hnentafel or <Q>uit ? "});
  c.writeLine();
  p.step(step::kMenuChoice);
  switch (c.waitChoice("DdAaQq")) {
    case 1:
      p.step(step::kMenuDescent);
      c.clear();
      p.roleWord = "Ancestor";
      switch (runDescentChart(p)) {
        case DescentOutcome::Reenter:
          return FlowStep::ChartMenu;
        case DescentOutcome::LookupQuit:
          // Quit on the lookup screen ends the program at once: no restart
          // dialogue, so the index file is not touched.
          closeDown(p);
        case DescentOutcome::Complete:
        case DescentOutcome::EndQuit:
        case DescentOutcome::NoLine:  // a command's outcome only
          break;
      }
      return FlowStep::Restart;
    case 2:
      runAhnentafelChart(p);
      return FlowStep::Restart;
    default:
      closeDown(p);
  }
}

FlowStep restartDialogue(Program& p) {
  Console& c = p.console;
  p.step(step::kRestart);
  c.writeLine(std::string(78, '-'));
  c.writeLine();
  c.writeLine();
  c.write("Do you wish :   ");
  int choice = 0;
  // A choice of 0 prints the choices again under the same heading.
  while (choice == 0) {
    p.step(step::kRestartChoices);
    c.writeLine();
    c.writeLine();
    c.writePrompt({"    <", "N", ">ew Data Base    <", "S", ">ame Data Base  or   <", "Q", ">uit"});
    c.writeLine();
    p.step(step::kRestartChoice);
    choice = choiceNumber(choicePosition("NnSsQq", c.waitKey()));
  }
  c.clear();
  switch (choice) {
    case 1:
      return FlowStep::NewDataPath;
    case 2:
      // The same path is tested again before the index step, so a file that has since vanished or
      // become empty is noticed.
      return FlowStep::ExistenceTest;
    default:
      keepEraseDialogue(p);
  }
}

void keepEraseDialogue(Program& p) {
  Console& c = p.console;
  p.step(step::kKeepErase);
  c.writeLine();
  c.moveToColumn(15);
  c.writePrompt({"Do you want to <", "K", ">eep or <", "E", ">rase your Index file ? "});
  c.writeLine();
  p.step(step::kKeepEraseChoice);
  if (c.waitChoice("kKEe") == 2) {
    // The open creates nothing: an index that is not there is nothing to
    // delete, and no message.  Without an index name the open fails.
    p.step(step::kErase);
    p.files.close(kIndexChannel);
    p.files.openRandom(kIndexChannel, p.indexName, 128, Access::ReadOnly);
    p.files.close(kIndexChannel);
    p.files.remove(p.indexName);
  }
  closeDown(p);
}

void closeDown(Program& p) {
  p.step(step::kCloseDown);
  // These are the data and index channels; the report channel, 5, is left to closeAllQuietly() in
  // runMainFlow().
  for (int ch = 1; ch <= 4; ++ch) p.files.close(ch);
  throw ProgramEnd{kExitNormal};
}

int runMainFlow(Program& p) {
  int status = kExitNormal;
  try {
    // Inside the try block, so input that ends at the notice gives kExitEndOfInput like anywhere
    // else.
    if (!p.startupNotice.empty()) showStartupNotice(p);
    startProgram(p);
    FlowStep next = FlowStep::NewDataPath;
    for (;;) {
      switch (next) {
        case FlowStep::NewDataPath:
          newDataPath(p);
          next = FlowStep::PathPrompt;
          break;
        case FlowStep::PathPrompt:
          pathPrompt(p);
          next = FlowStep::ExistenceTest;
          break;
        case FlowStep::ExistenceTest:
          next = existenceTest(p);
          break;
        case FlowStep::ReenterChoice:
          next = reenterChoice(p);
          break;
        case FlowStep::IndexStep:
          runIndexStep(p);
          next = FlowStep::ChartMenu;
          break;
        case FlowStep::ChartMenu:
          next = chartMenu(p);
          break;
        case FlowStep::Restart:
          next = restartDialogue(p);
          break;
      }
    }
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const InputEnded&) {
    status = kExitEndOfInput;
  }
  // Reached after every caught ending, also those that skipped closeDown(), so channels may still
  // be open.
  p.files.closeAllQuietly();
  // A chart's report is closed by the chart; one still open here was cut
  // off by Abort, a signal or the end of the input.
  p.printer.abandon();
  // Set before the flush so that the screen's last output already has the normal colour.
  p.console.setColour(kNormal, 0);
  try {
    p.console.screen().flush();
  } catch (const ProgramEnd&) {
    // A signal at the very end changes nothing any more.
  }
  return status;
}

}  // namespace korvel
