/*
 * Runs a search from the fields of a form and lists its hits. Start turns the fields into a
 * SearchCriteria and hands it, with the pane's folder, to FolderSearch; SearchResults sits on that
 * search and is the model of the view. Signals from both end in UpdateStatus, which refreshes the
 * title, the status and the two buttons. A mistake in the fields goes to the status line instead,
 * and no search starts. Actions on hits pass their raw byte paths to PaneCommands, or a view state
 * to the PaneController.
 */
#include "platform/shell/view/PaneSearch.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/shell/fileops/FileOpTypes.h"
#include "platform/shell/model/FolderModel.h"
#include "platform/shell/model/FolderSearch.h"
#include "platform/shell/model/PaneCommands.h"
#include "platform/shell/model/PaneController.h"
#include "platform/shell/model/SearchResults.h"

namespace {

// "500", "500K", "10M", "2G" (bytes, KiB, MiB, GiB); "" is none (-1).
bool ParseSize(const QString& text, qint64* bytes) {
  // Upper-casing makes "10m" and "10M" alike. "10 MB" loses its B, then its M sets the unit to
  // 1048576, and the trimmed "10" gives 10485760 bytes.
  QString t = text.trimmed().toUpper();
  if (t.isEmpty()) {
    *bytes = -1;
    return true;
  }
  if (t.endsWith(u'B')) t.chop(1);
  qint64 unit = 1;
  if (t.endsWith(u'K')) unit = 1LL << 10;
  if (t.endsWith(u'M')) unit = 1LL << 20;
  if (t.endsWith(u'G')) unit = 1LL << 30;
  if (unit != 1) t.chop(1);
  bool ok = false;
  // Read as a double so that fractions work: "1.5K" is 1.5 * 1024 = 1536. The decimal sign is a
  // point in any locale, so "1,5K" is refused. On failure *bytes is left untouched.
  const double n = t.trimmed().toDouble(&ok);
  if (!ok || n < 0) return false;
  *bytes = qint64(n * double(unit));
  return true;
}

}  // namespace

TPaneSearch::TPaneSearch(PaneController* controller, PaneCommands* commands, QWidget* parent)
    : QWidget(parent), controller_(controller), commands_(commands) {
  setObjectName(QStringLiteral("PaneSearch"));
  // Created before the results, which are built on it. Both are children of this widget and are
  // destroyed with it.
  search_ = new FolderSearch(this);
  results_ = new SearchResults(search_, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* row1 = new QHBoxLayout;
  row1->setContentsMargins(4, 2, 2, 0);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("SearchName"));
  name_->setPlaceholderText(tr("Name: part of it, *.jpg …"));
  name_->setAccessibleName(tr("Name"));
  regex_ = new QToolButton(this);
  regex_->setObjectName(QStringLiteral("SearchRegex"));
  regex_->setText(QStringLiteral(".*"));
  regex_->setToolTip(tr("The name is a regular expression"));
  regex_->setCheckable(true);
  regex_->setAutoRaise(true);
  content_ = new QLineEdit(this);
  content_->setObjectName(QStringLiteral("SearchContent"));
  content_->setPlaceholderText(tr("Containing text"));
  content_->setAccessibleName(tr("Containing text"));
  start_ = new QPushButton(tr("Search"), this);
  start_->setObjectName(QStringLiteral("SearchStart"));
  stop_ = new QPushButton(tr("Stop"), this);
  stop_->setObjectName(QStringLiteral("SearchStop"));
  stop_->setEnabled(false);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("SearchClose"));
  close->setText(QStringLiteral("✕"));
  close->setToolTip(tr("Back to the folder (Esc)"));
  close->setAutoRaise(true);
  row1->addWidget(name_, 3);
  row1->addWidget(regex_);
  row1->addWidget(content_, 2);
  row1->addWidget(start_);
  row1->addWidget(stop_);
  row1->addWidget(close);
  auto* row2 = new QHBoxLayout;
  row2->setContentsMargins(4, 0, 2, 0);
  minSize_ = new QLineEdit(this);
  minSize_->setObjectName(QStringLiteral("SearchMinSize"));
  minSize_->setPlaceholderText(tr("at least (10M)"));
  minSize_->setToolTip(tr("Files of at least this size: 500, 64K, 10M, 2G"));
  maxSize_ = new QLineEdit(this);
  maxSize_->setObjectName(QStringLiteral("SearchMaxSize"));
  maxSize_->setPlaceholderText(tr("at most"));
  maxSize_->setToolTip(tr("Files of at most this size: 500, 64K, 10M, 2G"));
  days_ = new QSpinBox(this);
  days_->setObjectName(QStringLiteral("SearchDays"));
  // 0 is the lowest value, so it shows as "any date" without prefix or suffix; ReadCriteria turns
  // it into no date limit.
  days_->setRange(0, 36500);
  days_->setSpecialValueText(tr("any date"));
  days_->setPrefix(tr("last "));
  days_->setSuffix(tr(" days"));
  days_->setToolTip(tr("Modified in the last days"));
  otherDisks_ = new QCheckBox(tr("Other disks"), this);
  otherDisks_->setObjectName(QStringLiteral("SearchOtherDisks"));
  otherDisks_->setToolTip(tr("Search into disks mounted inside the folder too"));
  followLinks_ = new QCheckBox(tr("Follow links"), this);
  followLinks_->setObjectName(QStringLiteral("SearchFollowLinks"));
  for (QWidget* w :
       std::initializer_list<QWidget*>{minSize_, maxSize_, days_, otherDisks_, followLinks_})
    row2->addWidget(w);
  row2->addStretch(1);
  // The title and what the search says, each on a line of its own: side by
  // side they ran into each other in a narrow pane.
  auto* row3 = new QVBoxLayout;
  row3->setContentsMargins(4, 0, 4, 0);
  row3->setSpacing(0);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("SearchTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  // Cut at the pane's edge (the whole title is its tooltip), never wider.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("SearchStatus"));
  status_->setWordWrap(true);
  row3->addWidget(title_);
  row3->addWidget(status_);
  view_ = new QTreeView(this);
  view_->setObjectName(QStringLiteral("SearchResultsView"));
  view_->setModel(results_);
  view_->setRootIsDecorated(false);
  // Lets the view measure one row and use its height for the others, which matters with thousands
  // of hits.
  view_->setUniformRowHeights(true);
  view_->setSortingEnabled(true);
  // Column -1 is no column: no header shows an arrow until the user clicks one. It comes after
  // setSortingEnabled, which sorts by whatever column the header names at that moment.
  view_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->setDragEnabled(true);
  view_->setDragDropMode(QAbstractItemView::DragOnly);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setAccessibleName(tr("Search results"));
  view_->header()->resizeSection(SearchResults::Name, 220);
  view_->header()->resizeSection(SearchResults::Folder, 240);
  view_->installEventFilter(this);
  // The fields share the view's event filter so that Esc works from them too; the other keys
  // handled there are for the view alone.
  for (QLineEdit* e : {name_, content_, minSize_, maxSize_}) e->installEventFilter(this);
  layout->addLayout(row1);
  layout->addLayout(row2);
  layout->addLayout(row3);
  layout->addWidget(view_, 1);

  connect(start_, &QPushButton::clicked, this, &TPaneSearch::Start);
  connect(stop_, &QPushButton::clicked, this, &TPaneSearch::Stop);
  // The widget neither hides itself nor stops a running search here; it leaves both to the OnClose
  // handler.
  connect(close, &QToolButton::clicked, this, [this] {
    if (OnClose) OnClose();
  });
  // Return in a field starts a search even while one is running, when the Search button is
  // disabled, so FolderSearch::Start can be called during a search.
  for (QLineEdit* e : {name_, content_, minSize_, maxSize_})
    connect(e, &QLineEdit::returnPressed, this, &TPaneSearch::Start);
  connect(view_, &QTreeView::doubleClicked, this, [this] { OpenCurrent(false); });
  connect(view_, &QTreeView::customContextMenuRequested, this, &TPaneSearch::ShowMenu);
  connect(search_, &FolderSearch::started, this, &TPaneSearch::UpdateStatus);
  connect(search_, &FolderSearch::finished, this, &TPaneSearch::UpdateStatus);
  // Hits arrive between started and finished, so the row signals keep the status current
  // meanwhile.
  connect(results_, &QAbstractItemModel::rowsInserted, this, &TPaneSearch::UpdateStatus);
  connect(results_, &QAbstractItemModel::rowsRemoved, this, &TPaneSearch::UpdateStatus);
  // Sets the prompt title and the buttons' first state, before any signal has come.
  UpdateStatus();
}

void TPaneSearch::FocusCriteria() {
  name_->setFocus(Qt::ShortcutFocusReason);
  name_->selectAll();
}

// Also returns false when the name is an invalid regular expression. The criteria are filled field
// by field, so after a failure *c is partly set and must not be used; *why is set on failure
// alone.
bool TPaneSearch::ReadCriteria(SearchCriteria* c, QString* why) const {
  c->name.text = name_->text();
  c->name.syntax =
      regex_->isChecked() ? NameFilter::Syntax::RegularExpression : NameFilter::Syntax::Text;
  // Built just to test the pattern here, so that a wrong one is explained to the user before a
  // search starts.
  const NameFilter check(c->name);
  if (!check.IsValid()) {
    *why = tr("The name is no regular expression: %1").arg(check.ErrorString());
    return false;
  }
  c->content = content_->text().toUtf8();
  if (!ParseSize(minSize_->text(), &c->minSize) || !ParseSize(maxSize_->text(), &c->maxSize)) {
    *why = tr("A size is a number, with K, M or G after it for kilo-, mega- or gigabytes.");
    return false;
  }
  // Counts back from this very moment, not from midnight: 1 at 15:00 means since 15:00 yesterday.
  // -1 is no limit, as with the sizes.
  c->modifiedAfter = days_->value() > 0
                         ? QDateTime::currentDateTime().addDays(-days_->value()).toMSecsSinceEpoch()
                         : -1;
  c->otherFileSystems = otherDisks_->isChecked();
  c->followLinks = followLinks_->isChecked();
  // Hidden files have no field of their own; the search follows what the pane shows at the moment.
  c->hidden = controller_->Model()->ShowHidden();
  return true;
}

void TPaneSearch::Start() {
  const QByteArray root = controller_->Model()->RawDirectory();
  // A pane can show a place that is no directory on disk. The message stays until UpdateStatus
  // next runs.
  if (root.isEmpty() || !controller_->Folder().IsFileSystem()) {
    status_->setText(tr("Only a folder on disk can be searched."));
    return;
  }
  SearchCriteria c;
  QString why;
  if (!ReadCriteria(&c, &why)) {
    status_->setText(why);
    return;
  }
  // Drops the order a header click left from the last search, in the header and in the model
  // alike, before the new hits come in.
  view_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  results_->sort(-1, Qt::AscendingOrder);
  search_->Start(root, c);
  // Puts the keyboard in the results, so the arrows, Enter and Esc work on the hits without a
  // click.
  view_->setFocus(Qt::OtherFocusReason);
}

void TPaneSearch::Stop() {
  search_->Stop();
}

QString TPaneSearch::TitleText() const {
  return title_->text();
}

QString TPaneSearch::StatusText() const {
  return status_->text();
}

void TPaneSearch::UpdateStatus() {
  // The root is empty until a first search starts. From then on the title and status come from the
  // results, also after the search has finished or was stopped.
  const bool ran = !search_->Root().isEmpty();
  title_->setText(ran ? results_->Title() : tr("Search in this folder and the folders in it"));
  title_->setToolTip(title_->text());
  status_->setText(ran ? results_->StatusText() : QString());
  start_->setEnabled(!search_->IsRunning());
  stop_->setEnabled(search_->IsRunning());
}

QList<QByteArray> TPaneSearch::SelectedPaths() const {
  QList<QByteArray> paths;
  // Column 0 yields one index for each selected row, so a hit isn't listed once per column.
  for (const QModelIndex& i : view_->selectionModel()->selectedRows(0))
    paths << results_->PathOf(i);
  // With nothing selected the current row stands in, for instance after Ctrl+click has deselected
  // the last row. The list is empty only when there is no current row either.
  if (paths.isEmpty() && view_->currentIndex().isValid())
    paths << results_->PathOf(view_->currentIndex());
  return paths;
}

void TPaneSearch::OpenCurrent(bool inFolder) {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;
  const SearchHit& hit = results_->Hit(current.row());
  // The folder is the path up to its last slash: "/home/a/b.txt" gives "/home/a". For "/etc" that
  // slash is at 0, and the minimum length of 1 keeps "/" rather than an empty path.
  if (inFolder) {
    // The folder it lies in, with the item selected once it is listed.
    const QByteArray dir = hit.path.left(std::max<qsizetype>(hit.path.lastIndexOf('/'), 1));
    TListviewViewState state;
    state.Folder = TNamespace::FromPath(dir);
    state.Selected = {TNamespace::FromPath(hit.path)};
    state.Focused = state.Selected.first();
    controller_->ApplyViewState(state);
    return;
  }
  commands_->OpenPath(hit.path, hit.isDir);
}

void TPaneSearch::Trash() {
  const QList<QByteArray> paths = SelectedPaths();
  if (paths.isEmpty()) return;
  commands_->TrashPaths(paths,
                        [results = QPointer<SearchResults>(results_)](const FileOpResult& result) {
                          // The callback holds a QPointer rather than this widget, so it does
                          // nothing if the results have been destroyed by the time it runs.
                          if (!results) return;
                          QList<QByteArray> gone;
                          // Takes the items reported as trashed, not the ones asked for, so a file
                          // that could not be moved stays in the list.
                          for (const TrashedItem& t : result.trashed) gone << t.originalPath;
                          results->Forget(gone);
                        });
}

void TPaneSearch::ShowMenu(const QPoint& at) {
  // No menu opens over the empty space below the hits, where the actions would have no row under
  // the mouse.
  if (!view_->indexAt(at).isValid()) return;
  QMenu menu(this);
  menu.addAction(tr("&Open"), this, [this] { OpenCurrent(false); });
  menu.addAction(tr("Show in &Folder"), this, [this] { OpenCurrent(true); });
  menu.addSeparator();
  menu.addAction(tr("Cu&t"), this,
                 [this] { commands_->CopyPathsToClipboard(SelectedPaths(), true); });
  menu.addAction(tr("&Copy"), this,
                 [this] { commands_->CopyPathsToClipboard(SelectedPaths(), false); });
  menu.addAction(tr("Move to T&rash"), this, &TPaneSearch::Trash);
  // The view reports the position relative to its viewport, below the header, so the viewport must
  // map it to the screen. exec returns once the menu closes, which is why the menu can live on the
  // stack.
  menu.exec(view_->viewport()->mapToGlobal(at));
}

bool TPaneSearch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // The keypad's Enter then counts as the plain one.
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
    // The first Esc during a search stops it and keeps the hits found so far in view; the next one
    // leaves. The key is consumed in either case, so it doesn't go on to close something further
    // out.
    if (search_->IsRunning())
      Stop();
    else if (OnClose)
      OnClose();
    return true;
  }
  // In the text fields the remaining keys keep their usual meaning: Ctrl+C copies text, Del
  // deletes a character and Return reaches returnPressed, which starts the search.
  if (watched != view_) return QWidget::eventFilter(watched, event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (enter && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
    OpenCurrent(mods == Qt::ControlModifier);
  } else if (key->key() == Qt::Key_C && mods == Qt::ControlModifier) {
    // Handled before the view sees it, as an item view's own Ctrl+C would put the current cell's
    // text on the clipboard instead of the files.
    commands_->CopyPathsToClipboard(SelectedPaths(), false);
  } else if (key->key() == Qt::Key_X && mods == Qt::ControlModifier) {
    commands_->CopyPathsToClipboard(SelectedPaths(), true);
  } else if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
    Trash();
  } else {
    // Keys not matched above, such as the arrows or Shift+Del, go on to the view.
    return QWidget::eventFilter(watched, event);
  }
  return true;
}
