/*
 * Collects keystrokes into a search text, plans from its letters where a search starts, and walks
 * the rows once around, leaving the name test to the caller.
 */
#include "platform/shell/view/TypeAhead.h"

#include "platform/shell/core/NameOrder.h"

#include <QApplication>

QString TTypeAhead::Feed(const QString& typed) {
  if (!timer_.isValid() || timer_.elapsed() > QApplication::keyboardInputInterval()) text_.clear();
  timer_.start();
  text_ += typed;
  return text_;
}

TTypeAhead::Plan TTypeAhead::PlanSearch(const QString& searchText, int currentRow) {
  const bool sameLetter = !searchText.isEmpty() && searchText.count(searchText.front()) ==
                                                       searchText.size();  // "a", "aa", "aaa"
  if (sameLetter) return {searchText.left(1), currentRow + 1};
  // With no current row (-1) the search starts at row 0.
  return {searchText, std::max(currentRow, 0)};
}

int TTypeAhead::FindRow(const Plan& plan, int rowCount,
                        const std::function<bool(int row)>& matches) {
  if (rowCount <= 0 || plan.text.isEmpty()) return -1;
  // Brings any start into range, negative ones too: with 5 rows, 5 becomes 0 and -1 becomes 4.
  const int start = ((plan.start % rowCount) + rowCount) % rowCount;
  for (int i = 0; i < rowCount; ++i) {
    const int row = (start + i) % rowCount;
    if (matches(row)) return row;
  }
  return -1;
}

bool TTypeAhead::NameMatches(const QString& name, const QString& text) {
  return NameStartsWith(name, text);  // the same order the names are sorted in
}
