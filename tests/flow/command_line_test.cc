// The command line: which command the arguments ask for, and what a wrong
// one gives.
#include "flow/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace korvel::test {
namespace {

using Kind = CommandLine::Kind;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(CommandLineTest, Commands) {
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    std::string first, second;  // export: DATADIR, FILE; import: FILE, DATADIR
    bool force = false;
  };
  const Case cases[] = {
      {{}, Kind::Interactive, "", ""},
      {{"--help"}, Kind::Help, "", ""},
      {{"-h"}, Kind::Help, "", ""},
      {{"--version"}, Kind::Version, "", ""},
      {{"export", "data"}, Kind::Export, "data", ""},
      {{"export", "data", "out.ged"}, Kind::Export, "data", "out.ged"},
      {{"export", "data", "-"}, Kind::Export, "data", "-"},
      {{"export", "--", "-data", "-x.ged"}, Kind::Export, "-data", "-x.ged"},
      {{"import", "in.ged", "data"}, Kind::Import, "in.ged", "data"},
      {{"import", "--force", "in.ged", "data"}, Kind::Import, "in.ged", "data", true},
      {{"import", "in.ged", "data", "--force"}, Kind::Import, "in.ged", "data", true},
      {{"import", "-", "data"}, Kind::Import, "-", "data"},
      {{"import", "--", "--force", "data"}, Kind::Import, "--force", "data"},
      {{"export", "--help"}, Kind::CommandHelp, "", ""},
      {{"import", "in.ged", "-h"}, Kind::CommandHelp, "", ""},
      {{"export", "--", "--help"}, Kind::Export, "--help", ""},
      {{"ahnentafel", "sample", "1"}, Kind::Command, "", ""},
      {{"descent", "--help"}, Kind::Command, "", ""},
  };
  for (const Case& c : cases) {
    const CommandLine command = parseCommandLine(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    ASSERT_EQ(command.kind, c.kind) << command.error;
    if (c.kind == Kind::Export) {
      EXPECT_EQ(command.exportOptions.dataDir, c.first);
      EXPECT_EQ(command.exportOptions.gedcomFile, c.second);
    }
    if (c.kind == Kind::Import) {
      EXPECT_EQ(command.importOptions.gedcomFile, c.first);
      EXPECT_EQ(command.importOptions.dataDir, c.second);
      EXPECT_EQ(command.importOptions.force, c.force);
    }
  }
}

TEST(CommandLineTest, WrongCommandLines) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"Export", "data"}, "unknown command 'Export'"},
      {{"--help", "export"}, "--help takes no arguments"},
      {{"--version", "x"}, "--version takes no arguments"},
      {{"export"}, "export takes DATADIR and an optional FILE"},
      {{"export", "a", "b", "c"}, "export takes DATADIR and an optional FILE"},
      {{"export", "--force", "data"}, "unknown option '--force' for export"},
      {{"import"}, "import takes FILE and DATADIR"},
      {{"import", "in.ged"}, "import takes FILE and DATADIR"},
      {{"import", "--force", "in.ged"}, "import takes FILE and DATADIR"},
      {{"import", "a", "b", "c"}, "import takes FILE and DATADIR"},
      {{"import", "-f", "a", "b"}, "unknown option '-f' for import"},
      // An empty word would stand for the current directory (a database
      // read from, or written into, wherever the shell is) or, as FILE of
      // export, for standard output: a script's unset variable, not a name.
      {{"import", "in.ged", ""}, "import: DATADIR is empty"},
      {{"import", "--force", "", "data"}, "import: FILE is empty"},
      {{"export", ""}, "export: DATADIR is empty"},
      {{"export", "data", ""}, "export: FILE is empty"},
  };
  for (const auto& [arguments, error] : cases) {
    const CommandLine command = parseCommandLine(arguments);
    SCOPED_TRACE(testing::PrintToString(arguments));
    EXPECT_EQ(command.kind, Kind::Wrong);
    EXPECT_EQ(command.error, error);
    // One line of error, then the usage, on the messages; nothing on the
    // standard output; status 2.
    std::ostringstream out, messages;
    EXPECT_EQ(runCommand(command, out, messages), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(messages.str(), "korvel: " + error + "\n" + kUsageText);
  }
}

TEST(CommandLineTest, HelpAndVersion) {
  std::ostringstream out, messages;
  EXPECT_EQ(runCommand(parseCommandLine({"--help"}), out, messages), 0);
  // Ties the help to the same constant that the error output ends with, so the two cannot drift
  // apart unnoticed.
  EXPECT_THAT(out.str(), HasSubstr(kUsageText));
  EXPECT_THAT(out.str(), HasSubstr("Exit status"));
  EXPECT_EQ(messages.str(), "");

  std::ostringstream version;
  EXPECT_EQ(runCommand(parseCommandLine({"--version"}), version, messages), 0);
  // Only the major version is fixed here; what follows "1." may change without breaking the test.
  EXPECT_THAT(version.str(), StartsWith("korvel (KORVEL) Version 1."));
  // The first line end must be the last character, so the output is exactly one finished line. For
  // empty output both sides would be npos and match, but the check above already fails then.
  EXPECT_EQ(version.str().find('\n'), version.str().size() - 1);
}

// An import that fails may still have changed DATADIR (a --force replacement
// that could not be undone): its help does not promise "nothing written"
// but points to the message, which says what DATADIR holds.
TEST(CommandLineTest, ImportHelpTellsWhatAFailureLeaves) {
  std::ostringstream out, messages;
  EXPECT_EQ(runCommand(parseCommandLine({"import", "--help"}), out, messages), 0);
  EXPECT_THAT(out.str(), HasSubstr("1 the import failed: nothing was imported, and the\n"
                                   "message says what DATADIR holds afterwards"));
  EXPECT_THAT(out.str(), Not(HasSubstr("nothing written")));
}

}  // namespace
}  // namespace korvel::test
