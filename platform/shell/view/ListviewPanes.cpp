// What the pane list view does with the other panes: the target pane's
// marker, the marks of a comparison, the item menu's "Copy to", "Move to"
// and "Open in Pane" entries, and a new folder from the keyboard.
#include <QMenu>
#include <QTimer>

#include "platform/shell/core/FileName.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/KeyMap.h"
#include "platform/vcl/Application.h"

// ---- markers

void TVirtualExplorerListviewEx::SetTargetMarker(bool target) {
  if (target == targetMarker_) return;
  targetMarker_ = target;
  PaintMarker();
  SetActiveMarker(activeMarker_);  // the description names the target pane
}

void TVirtualExplorerListviewEx::PaintMarker() {
  // The active pane's line in the highlight colour; the target pane's in a
  // paler blend of the highlight colour, so that where copies go is seen at a glance
  // and never taken for the pane the keys act on.
  const QPalette own = palette();
  const QColor base = own.color(QPalette::Base), accent = own.color(QPalette::Highlight);
  QColor color = base;
  if (activeMarker_)
    color = accent;
  else if (targetMarker_)
    color = QColor::fromRgbF(base.redF() * 0.4f + accent.redF() * 0.6f,
                             base.greenF() * 0.4f + accent.greenF() * 0.6f,
                             base.blueF() * 0.4f + accent.blueF() * 0.6f);
  QPalette p = marker_->palette();
  p.setColor(QPalette::Window, color);
  marker_->setPalette(p);
}

// ---- comparison marks

void TVirtualExplorerListviewEx::SetCompareMarks(QHash<QByteArray, CompareMarks> marks) {
  compareMarks_ = std::move(marks);
  compareMarksDir_ = model_->RawDirectory();
  details_->viewport()->update();
  mirror_->viewport()->update();
}

void TVirtualExplorerListviewEx::ClearCompareMarks() {
  if (compareMarks_.isEmpty()) return;
  compareMarks_.clear();
  details_->viewport()->update();
  mirror_->viewport()->update();
}

CompareMarks TVirtualExplorerListviewEx::CompareMarkOf(const QModelIndex& index) const {
  if (compareMarks_.isEmpty() || !index.isValid()) return kCompareSame;
  return compareMarks_.value(model_->ItemRawName(index.siblingAtColumn(0)), kCompareSame);
}

int TVirtualExplorerListviewEx::SelectMarked() {
  QList<TNamespace> items;
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QModelIndex i = model_->index(row, 0);
    if (CompareMarkOf(i) != kCompareSame) items.append(model_->ItemNamespace(i));
  }
  controller_->SelectItems(items);
  if (!items.isEmpty()) {
    const QModelIndex first = model_->IndexOf(items.first());
    selection_->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    CurrentView()->scrollTo(first);
  }
  return int(items.size());
}

QColor TVirtualExplorerListviewEx::CompareMarkColor(CompareMarks marks) {
  // One colour a kind, the strongest difference first.
  if (marks == kCompareSame) return {};
  if (marks & kCompareOnlyHere) return QColor(0x2e, 0x9d, 0x4b);     // green: only here
  if (marks & kCompareKindDiffers) return QColor(0xc6, 0x28, 0x28);  // red: file against folder
  if (marks & (kCompareSizeDiffers | kCompareContentDiffers)) return QColor(0xe0, 0x7b, 0x00);
  if (marks & kCompareNewer) return QColor(0x2f, 0x6f, 0xdb);  // blue: newer here
  if (marks & kCompareOlder) return QColor(0x8e, 0x8e, 0x8e);  // grey: older here
  return QColor(0xc9, 0xa8, 0x00);                             // yellow: differs inside
}

QString TVirtualExplorerListviewEx::CompareMarkText(CompareMarks marks) {
  QStringList parts;
  if (marks & kCompareOnlyHere) parts << tr("only here");
  if (marks & kCompareKindDiffers) parts << tr("a folder on one side, a file on the other");
  if (marks & kCompareNewer) parts << tr("newer here");
  if (marks & kCompareOlder) parts << tr("older here");
  if (marks & kCompareSizeDiffers) parts << tr("another size");
  if (marks & kCompareContentDiffers) parts << tr("other content");
  if (marks & kCompareDiffersInside) parts << tr("its items differ");
  return parts.join(QStringLiteral(", "));
}

// ---- keys

bool TVirtualExplorerListviewEx::ListCommandOfKey(const QKeyEvent* event,
                                                  TListCommand* command) const {
  if (!keyMap_) {
    const TListKey* found = FindListKey(event->key(), event->modifiers());
    if (found) *command = found->command;
    return found;
  }
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const QString id = keyMap_->CommandOf(QKeySequence(QKeyCombination(mods, Qt::Key(event->key()))));
  const KeyCommand* c = id.isEmpty() ? nullptr : keyMap_->Command(id);
  return c && !c->window && ListCommandOfName(id, command);
}

QString TVirtualExplorerListviewEx::KeysShown(const char* id, const QString& fallback) const {
  if (!keyMap_) return fallback;
  const QList<QKeySequence> keys = keyMap_->Keys(QString::fromLatin1(id));
  return keys.isEmpty() ? QString() : keys.first().toString(QKeySequence::NativeText);
}

// ---- a new folder

void TVirtualExplorerListviewEx::NewFolder() {
  NewItemDetails folder;
  folder.kind = NewItemKind::Folder;
  folder.name = "New Folder";
  const QPointer<TVirtualExplorerListviewEx> self(this);
  commands_->NewItem(folder, [self](const FileOpResult& result) {
    if (self && !result.created.isEmpty()) self->EditWhenListed(result.created.first(), 0);
  });
}

void TVirtualExplorerListviewEx::EditWhenListed(const QByteArray& path, int tries) {
  // The notifier brings the row soon after the item is made: its name
  // opens for editing as soon as the row is there, while the pane shows
  // its folder (two seconds at most).
  if (model_->RawDirectory() != ParentPath(path)) return;
  RevealFilteredItem(BaseName(path));
  const QModelIndex i = model_->IndexOfName(BaseName(path));
  if (i.isValid()) {
    JumpTo(i);
    EditNode(PVirtualNode(QPersistentModelIndex(i)), -1);
    return;
  }
  if (tries < 40)
    QTimer::singleShot(50, this, [this, path, tries] { EditWhenListed(path, tries + 1); });
}

// ---- the item menu's pane entries

void TVirtualExplorerListviewEx::AddPaneMenus(QMenu* menu, bool movable, bool folderItem,
                                              const TNamespace& itemNs) {
  if (!OnListPanes) return;
  const QList<TPaneChoice> panes = OnListPanes();
  if (panes.size() < 2) return;
  auto on = [this](QAction* a, std::function<void()> fn) {
    connect(a, &QAction::triggered, this, [fn = std::move(fn)] { RunHandler(fn); });
  };
  auto entry = [](const TPaneChoice& p) {
    return QStringLiteral("&%1  %2").arg(p.number).arg(p.title);
  };
  menu->addSeparator();
  QMenu* copy = menu->addMenu(tr("C&opy To"));
  copy->setObjectName(QStringLiteral("CopyToMenu"));
  copy->menuAction()->setObjectName(QStringLiteral("CopyTo"));
  QMenu* move = menu->addMenu(tr("Mo&ve To"));
  move->setObjectName(QStringLiteral("MoveToMenu"));
  move->menuAction()->setObjectName(QStringLiteral("MoveTo"));
  move->menuAction()->setEnabled(movable);
  for (const TPaneChoice& p : panes) {
    if (p.self) continue;
    QAction* c = copy->addAction(entry(p));
    c->setObjectName(QStringLiteral("CopyToPane%1").arg(p.number));
    c->setEnabled(!p.rawDir.isEmpty());
    on(c, [this, dir = p.rawDir] { commands_->CopyTo(dir); });
    QAction* m = move->addAction(entry(p));
    m->setObjectName(QStringLiteral("MoveToPane%1").arg(p.number));
    m->setEnabled(!p.rawDir.isEmpty());
    on(m, [this, dir = p.rawDir] { commands_->MoveTo(dir); });
  }
  if (folderItem && OnOpenInPane) {
    QMenu* open = menu->addMenu(tr("Open &in Pane"));
    open->setObjectName(QStringLiteral("OpenInPaneMenu"));
    open->menuAction()->setObjectName(QStringLiteral("OpenInPane"));
    for (const TPaneChoice& p : panes) {
      if (p.self) continue;
      QAction* a = open->addAction(entry(p));
      a->setObjectName(QStringLiteral("OpenInPane%1").arg(p.number));
      on(a, [this, number = p.number, itemNs] { OnOpenInPane(number, itemNs); });
    }
  }
}
