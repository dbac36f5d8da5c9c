/*
 * Runs settingsProblem() over a table of printer and encoding values, then at the length limit of
 * a queue name. An empty answer means that both values are accepted.
 */
#include "run/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// One call and its expected result; a null pointer stands for a variable that is not set.
struct Case {
  const char* printer;
  const char* encoding;
  bool sound;
};

TEST(SettingsTest, KnownValuesPassAndOthersAreNamed) {
  const Case cases[] = {
      {nullptr, nullptr, true},
      {"", "", true},
      {"/dev/lp0", "utf-8", true},
      {"/tmp/printer.out", "UTF8", true},
      {"cups:", "cp437", true},
      {"cups:Office_Laser-2", "IBM437", true},
      {"lp0", nullptr, false},
      {"cups:two words", nullptr, false},
      {"cups:office/duplex", nullptr, true},
      {"cups:a/b/c", nullptr, false},
      {"cups:/b", nullptr, false},
      {"cups:a/", nullptr, false},
      {"cups:tab\tname", nullptr, false},
      {nullptr, "latin1", false},
      {nullptr, "utf-16", false},
  };
  for (const Case& c : cases) {
    const std::string problem = settingsProblem(c.printer, c.encoding);
    EXPECT_EQ(problem.empty(), c.sound)
        << (c.printer ? c.printer : "(unset)") << " / " << (c.encoding ? c.encoding : "(unset)")
        << ": " << problem;
    if (!c.sound) {
      EXPECT_EQ(problem.find('\n'), std::string::npos);
      // Searching backwards from position 0 can match only at the start, so this tests for the
      // prefix.
      EXPECT_EQ(problem.rfind("KORVEL_", 0), 0u) << problem;
    }
  }
}

TEST(SettingsTest, LongQueueNameIsRefused) {
  // The limit counts the name without "cups:": 127 characters pass, 128 do not.
  EXPECT_TRUE(settingsProblem(("cups:" + std::string(127, 'q')).c_str(), nullptr).empty());
  EXPECT_FALSE(settingsProblem(("cups:" + std::string(128, 'q')).c_str(), nullptr).empty());
}

}  // namespace
}  // namespace korvel
