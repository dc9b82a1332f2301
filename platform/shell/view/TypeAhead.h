#pragma once
// Type-ahead in a pane: the letters typed in quick succession form a search
// text; the next item whose name begins with it (ignoring case) is selected.
#include <QElapsedTimer>
#include <QString>
#include <functional>

class TTypeAhead {
 public:
  // Adds the text of one key press; a pause longer than the keyboard input
  // interval starts a new search text. Returns the search text.
  QString Feed(const QString& typed);
  void Reset() { text_.clear(); }
  QString Text() const { return text_; }

  // Where to look and what to look for: a search text of one letter, or the
  // same letter repeated, moves on to the next item with that letter; a
  // longer text first tries the focused item itself.
  struct Plan {
    QString text;  // what names must begin with
    int start;     // first row to try
  };
  static Plan PlanSearch(const QString& searchText, int currentRow);

  // The first row from plan.start on (wrapping around) for which `matches`
  // is true, or -1.
  static int FindRow(const Plan& plan, int rowCount, const std::function<bool(int row)>& matches);

  // The default comparison: `name` begins with `text`, ignoring case.
  static bool NameMatches(const QString& name, const QString& text);

 private:
  QString text_;
  QElapsedTimer timer_;
};
