// The reading of a command's words and options.
#include "commands/command.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvel::test {
namespace {

using commands::Arguments;

// Runs Arguments::parse over a table of command lines, with `title` declared as an option that
// takes a value and `tsv` as a plain flag. An accepted line is checked for its remaining words,
// its title, the flag and the help request, and a refused one for its error text.
TEST(ArgumentsTest, WordsOptionsAndTheirValues) {
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
    std::vector<std::string> words;
    // Unset and empty are different results: `--title ""` gives an empty title, while a line
    // without the option gives nullopt.
    std::optional<std::string> title;
    bool flag = false;
    bool help = false;
    std::string error;
  };
  const Case cases[] = {
      {{"sample", "1"}, true, {"sample", "1"}, std::nullopt, false, false, ""},
      {{"sample", "--title", "A B", "1"}, true, {"sample", "1"}, "A B", false, false, ""},
      {{"--title=x=y", "sample"}, true, {"sample"}, "x=y", false, false, ""},
      {{"--title", "", "sample"}, true, {"sample"}, "", false, false, ""},
      {{"--title", "one", "--title", "two"}, true, {}, "two", false, false, ""},  // the last counts
      {{"-", "1"}, true, {"-", "1"}, std::nullopt, false, false, ""},              // standard input
      {{"--", "--title", "-x"}, true, {"--title", "-x"}, std::nullopt, false, false, ""},
      {{"s", "--tsv"}, true, {"s"}, std::nullopt, true, false, ""},
      {{"s", "-h"}, true, {"s"}, std::nullopt, false, true, ""},
      {{"s", "--title"}, false, {"s"}, std::nullopt, false, false, "--title needs a value"},
      {{"s", "--bogus"}, false, {"s"}, std::nullopt, false, false, "unknown option '--bogus'"},
      {{"s", "-x"}, false, {"s"}, std::nullopt, false, false, "unknown option '-x'"},
      {{"s", "--tsv=1"}, false, {"s"}, std::nullopt, false, false, "unknown option '--tsv=1'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Arguments a;
    EXPECT_EQ(a.parse(c.arguments, {"title"}, {"tsv"}), c.ok);
    EXPECT_EQ(a.error(), c.error);
    // After a refusal only the error text counts, so the words and flags in the refused rows are
    // not compared.
    if (!c.ok) continue;
    EXPECT_EQ(a.words(), c.words);
    EXPECT_EQ(a.value("title"), c.title);
    EXPECT_EQ(a.has("tsv"), c.flag);
    EXPECT_EQ(a.help(), c.help);
  }
}

}  // namespace
}  // namespace korvel::test
