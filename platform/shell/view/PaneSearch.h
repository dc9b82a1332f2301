#pragma once
// TPaneSearch: a pane's search of its folder's tree, shown in the pane in
// place of its items: what to look for (a name: a part, a wildcard pattern
// or a regular expression; a size, a date, a text inside), then the hits as
// a virtual folder ("Search: report in ~/Documents") with the folder each
// lies in. The hits stream in while the search runs; they sort by any
// column, open (Enter), show in their folder (Ctrl+Enter), copy and cut
// (Ctrl+C, Ctrl+X) and go to the trash (Del) as a folder's items do. Esc
// stops a search under way, then goes back to the folder.
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeView;
class FolderSearch;
class PaneCommands;
class PaneController;
class SearchResults;
struct SearchCriteria;

class TPaneSearch : public QWidget {
  Q_OBJECT
 public:
  TPaneSearch(PaneController* controller, PaneCommands* commands, QWidget* parent);

  // The keyboard in the name, its text selected.
  void FocusCriteria();
  // Searches the pane's folder with what the fields say.
  void Start();
  void Stop();
  FolderSearch* Search() const { return search_; }
  SearchResults* Results() const { return results_; }
  QTreeView* ResultsView() const { return view_; }
  QLineEdit* NameEdit() const { return name_; }
  QLineEdit* ContentEdit() const { return content_; }
  QString TitleText() const;
  QString StatusText() const;

  // Reads the fields: false (and `why`) when a size is no number.
  bool ReadCriteria(SearchCriteria* criteria, QString* why) const;

  // The user is done with the search (Esc, the close button).
  std::function<void()> OnClose;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QByteArray> SelectedPaths() const;
  void OpenCurrent(bool inFolder);
  void Trash();
  void ShowMenu(const QPoint& at);
  void UpdateStatus();

  PaneController* controller_;
  PaneCommands* commands_;
  FolderSearch* search_;
  SearchResults* results_;
  QLineEdit* name_;
  QToolButton* regex_;
  QLineEdit* content_;
  QLineEdit* minSize_;
  QLineEdit* maxSize_;
  QSpinBox* days_;
  QCheckBox* otherDisks_;
  QCheckBox* followLinks_;
  QPushButton* start_;
  QPushButton* stop_;
  QLabel* title_;
  QLabel* status_;
  QTreeView* view_;
};
