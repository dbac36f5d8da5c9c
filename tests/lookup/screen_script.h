// A script of answers for a dialogue that waits several times: each time the
// program waits for input with nothing typed ahead, the screen is recorded
// (text, colours and cursor) and the next answer is typed.  So a test can
// look at every screen that the user saw before answering.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/harness.h"

namespace korvel::test {

// The screen as it stood while the program waited.
struct Snapshot {
  std::vector<std::string> rows;          // [r - 1]: row r as UTF-8, trailing blanks removed
  std::vector<std::vector<int>> colours;  // [r - 1][c - 1]: foreground
  int cursorRow = 0;
  int cursorColumn = 0;

  const std::string& row(int r) const { return rows.at(r - 1); }
  int colour(int r, int c) const { return colours.at(r - 1).at(c - 1); }
  std::string text() const {
    std::string all;
    for (size_t r = 0; r < rows.size(); ++r) all += rows[r] + "\n";
    return all;
  }
};

class ScreenScript {
 public:
  // Every answer is typed as it stands (use "\r" for Enter).
  ScreenScript(Harness& h, std::vector<std::string> answers) : h_(h), answers_(std::move(answers)) {
    h_.input.onStarved = [this] {
      snapshots.push_back(take());
      if (next_ < answers_.size()) h_.input.type(answers_[next_++]);
    };
  }
  ~ScreenScript() { h_.input.onStarved = nullptr; }

  // snapshots[i]: the screen before answers[i] was typed; the last one is
  // the screen at the end of the script.
  std::vector<Snapshot> snapshots;

 private:
  Snapshot take() const {
    Snapshot s;
    const Screen& screen = h_.screen;
    for (int r = 1; r <= screen.rows(); ++r) {
      s.rows.push_back(h_.row(r));
      std::vector<int> fg;
      for (int c = 1; c <= Screen::kColumns; ++c) fg.push_back(screen.cell(r, c).fg);
      s.colours.push_back(std::move(fg));
    }
    s.cursorRow = screen.row();
    s.cursorColumn = screen.column();
    return s;
  }

  Harness& h_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
};

}  // namespace korvel::test
