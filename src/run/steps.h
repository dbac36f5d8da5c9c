// Step numbers.  Every step of the program that can fail carries its own
// number; the failure handler shows the number of the step in which a
// failure arose, and number 162 (the existence test of the individuals file)
// changes what it does.  All numbers live here so that each stays unique.
#pragma once

namespace korvel::step {

// Start-up and data location: 115 to 166.
constexpr int kTitle = 116;
constexpr int kNewDataPath = 115;
constexpr int kPathPrompt = 120;
constexpr int kExistenceTest = 162;
constexpr int kNotFound = 165;
constexpr int kReenterChoice = 166;

// Index step and build: 170 to 1340.
constexpr int kIndexExists = 170;
constexpr int kIndexDeleteEmpty = 180;
constexpr int kIndexDialogue = 200;
constexpr int kIndexChoice = 280;
constexpr int kIndexDelete = 340;
constexpr int kBuildOpen = 400;
constexpr int kBaseRin = 1000;
constexpr int kBaseRinCheck = 1002;
constexpr int kBaseRinRefused = 1004;
constexpr int kGenerations = 1010;
constexpr int kStandby = 1020;
constexpr int kFirstEntry = 1080;
constexpr int kPass = 1100;
constexpr int kReadEntry = 1110;
constexpr int kExpand = 1200;
constexpr int kReadIndividual = 1202;
constexpr int kReadMarriage = 1205;
constexpr int kWriteFather = 1212;
constexpr int kWriteMother = 1280;
constexpr int kSpinner = 1300;
constexpr int kBuildClose = 1340;

// Chart menu: 2520 to 2690.
constexpr int kChartMenu = 2520;
constexpr int kMenuChoice = 2684;
constexpr int kMenuDescent = 2690;

// Descent-line chart, its entries, its destination dialogue and the person
// display reader: 2700 to 5900.
constexpr int kDescentPrepare = 2700;
constexpr int kDescentOpen = 2710;
constexpr int kDescendantScan = 2800;
constexpr int kAncestorScan = 2900;
constexpr int kDescentFailure = 3000;
constexpr int kDescentEndPrompt = 3100;
constexpr int kDescentDestination = 3200;
constexpr int kDescentReportFile = 3210;
constexpr int kDescentTitle = 3220;
constexpr int kDescentPrinterWait = 3230;
constexpr int kDescentTitleBlock = 3240;
constexpr int kDescentWalk = 3300;
constexpr int kDescentEntry = 3400;
constexpr int kDescentEntryPrint = 3500;
constexpr int kDescentMarriage = 3600;
constexpr int kDescentStepDown = 3700;
constexpr int kDescentPageBreak = 3710;
constexpr int kPersonRead = 5800;
constexpr int kPersonFill = 5810;

// Reading a name piece: 5920 to 6040.
constexpr int kPieceRead = 5920;
constexpr int kPieceNumber = 5960;
constexpr int kPieceTrim = 6000;
constexpr int kPieceDone = 6040;

// Date decoding: 6080 to 6520.
constexpr int kDateDecode = 6080;

// Relationship wording.
constexpr int kRelationship = 6600;

// Restart dialogue and close-down: 6840 to 6899.
constexpr int kRestart = 6840;
constexpr int kRestartChoices = 6842;
constexpr int kRestartChoice = 6848;
constexpr int kKeepErase = 6850;
constexpr int kKeepEraseChoice = 6860;
constexpr int kErase = 6870;
constexpr int kCloseDown = 6899;

// The failure handler: 6900 to 7020.
constexpr int kFailure = 6900;
constexpr int kAbortRetry = 6920;
constexpr int kAbortRetryChoice = 6940;
constexpr int kRetry = 7010;
constexpr int kAbort = 7020;

// Individual lookup: 10000 to 14720.
constexpr int kLookupEntry = 10000;
constexpr int kLookupForm = 10280;
constexpr int kLookupRin = 10800;
constexpr int kLookupName = 10820;
constexpr int kLookupRinValue = 10840;
constexpr int kLookupOpen = 10880;
constexpr int kLookupOutOfRange = 11000;
constexpr int kLookupOutOfRangeKey = 11040;
constexpr int kLookupCandidate = 11120;
constexpr int kLookupKeys = 11200;
constexpr int kTreeRoot = 11760;
constexpr int kTreeRecord = 11960;
constexpr int kTreeCompare = 12040;
constexpr int kLookupGiven = 12400;
constexpr int kScan = 12440;
constexpr int kNotFoundMessage = 12840;
constexpr int kSearchAgain = 12920;
constexpr int kSearchAgainChoice = 12960;
constexpr int kCandidateRead = 13080;
constexpr int kCandidateSurname = 13120;
constexpr int kCandidateGiven1 = 13320;
constexpr int kCandidateGiven2 = 13520;
constexpr int kCandidateDate = 13720;
constexpr int kCandidateScreen = 14000;
constexpr int kCandidateAnswer = 14320;
constexpr int kCandidateContinue = 14520;
constexpr int kCandidateContinueChoice = 14600;
constexpr int kCandidateBackToPass = 14720;

// Ahnentafel chart, its destination dialogue and the closing shared by both
// charts: 20000 to 22300.
constexpr int kAhnenDestination = 20000;
constexpr int kAhnenOpen = 20100;
constexpr int kAhnenReportFile = 20200;
constexpr int kAhnenHeadingPrinter = 20300;
constexpr int kAhnenHeadingDisk = 20400;
constexpr int kAhnenHeadingScreen = 20500;
constexpr int kAhnenReadEntry = 20600;
constexpr int kAhnenGeneration = 20700;
constexpr int kAhnenEntry = 20800;
constexpr int kAhnenEntryPrint = 20850;
constexpr int kAhnenSpouse = 20900;
constexpr int kAhnenSpousePrint = 20950;
constexpr int kAhnenPageCheck = 21000;
constexpr int kAhnenEnd = 21100;
constexpr int kReportLine = 21900;
constexpr int kClosing = 22000;
constexpr int kClosingCredit = 22100;
constexpr int kClosingReset = 22200;
constexpr int kClosingChannels = 22300;

}  // namespace korvel::step
