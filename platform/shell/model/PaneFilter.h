#pragma once
// PaneFilter: a pane's quick filter, without its widgets. It holds what the
// user typed and chose (wildcards or a regular expression, case, pinned),
// gives the pane's folder model the filter, and clears it when the pane
// moves to another folder unless it is pinned; a refresh, the notifier's
// changes and a return to the same folder keep it.
//
// Runs on the GUI thread.
#include <QObject>
#include <QString>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/NameFilter.h"

class PaneController;

class PaneFilter : public QObject {
  Q_OBJECT
 public:
  explicit PaneFilter(PaneController* controller, QObject* parent = nullptr);

  const NameFilter::Options& Options() const { return options_; }
  QString Text() const { return options_.text; }
  void SetText(const QString& text);
  bool IsRegularExpression() const {
    return options_.syntax == NameFilter::Syntax::RegularExpression;
  }
  void SetRegularExpression(bool on);
  bool CaseSensitive() const { return options_.caseSensitive; }
  void SetCaseSensitive(bool on);
  // A pinned filter stays when the pane shows another folder.
  bool Pinned() const { return pinned_; }
  void SetPinned(bool on);
  // Empties the text (the other choices stay).
  void Clear();

  // True while a text is set that narrows the items (a valid one).
  bool IsActive() const;
  // Why the text is no filter ("" when it is one): a regular expression
  // that does not compile.
  QString Error() const;
  // The items shown and those of the folder, filtered out ones included.
  int Shown() const;
  int Total() const;
  // "12 of 2,991 shown" while the filter narrows the items, else "".
  QString CountText() const;
  static QString CountText(int shown, int total);

 signals:
  // The text or a choice changed (also by clearing at a folder change).
  void changed();

 private:
  void Apply();
  void FolderChanged(const TNamespace& folder);

  PaneController* controller_;
  NameFilter::Options options_;
  NameFilterPtr filter_;
  bool pinned_ = false;
  TNamespace folder_;
};
