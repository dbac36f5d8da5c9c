// The main loop of dialogues: start-up, the data path, the index step, the
// chart menu and the restart dialogue, for as long as the user goes on.
#pragma once

#include <string>

#include "run/program.h"
#include "run/version.h"

namespace korvel {

// Where the main loop goes next.
enum class FlowStep {
  NewDataPath,    // three empty lines, then the path prompt
  PathPrompt,     // the path prompt
  ExistenceTest,  // test the individuals file of the current data path
  ReenterChoice,  // Re-enter or Quit after a path that was not accepted
  IndexStep,      // reuse or build the ancestor index
  ChartMenu,
  Restart,        // New Data Base, Same Data Base or Quit
};

// Runs the program from its start to its end and returns the exit status.
// Files are closed when it returns; the terminal is the caller's.
int runMainFlow(Program& p);

// The line shown before the title when the terminal is smaller than the
// 80 x 25 screen the dialogues are laid out for ("Terminal is 60 x 20;
// KORVEL needs 80 x 25. Press any key."); empty when it is not smaller.
std::string smallTerminalNotice(int columns, int rows);
// Shows p.startupNotice alone on the screen and waits for a key.
void showStartupNotice(Program& p);

// The start-up steps: clear, close all files, the three title lines.
void startProgram(Program& p);
// Three empty lines, data path cleared.
void newDataPath(Program& p);
// The path prompt; sets the data path and the individuals file name.
void pathPrompt(Program& p);
// The existence test of the individuals file: IndexStep when it holds data,
// ReenterChoice after the not-found notice or the path report.
FlowStep existenceTest(Program& p);
// Waits for Re-enter (PathPrompt) or Quit (Restart).
FlowStep reenterChoice(Program& p);

// The chart menu: D (descent-line chart), A (Ahnentafel chart), Q (end).
FlowStep chartMenu(Program& p);
// The restart dialogue; Quit goes on to Keep/Erase and the close-down.
FlowStep restartDialogue(Program& p);
// Keep or Erase the index file, then the close-down.
[[noreturn]] void keepEraseDialogue(Program& p);
// Closes channels 1 to 4 and ends the program.
[[noreturn]] void closeDown(Program& p);

// The credit line and the title lines.
extern const char* const kMakerLine;

}  // namespace korvel
