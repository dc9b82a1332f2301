// The keys window (F1): every command and its keys, read from the tables
// the keys come from: the window's (PaneKeys.h) and a pane list's
// (ListviewKeys.h). It does not block the program.
#include <QDialog>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mainwindow/MainImpl.h"
#include "mainwindow/PaneKeys.h"
#include "platform/shell/view/ListviewKeys.h"

namespace {

QString KeysText(const QList<QKeySequence>& keys) {
  QStringList shown;
  for (const QKeySequence& k : keys) shown << k.toString(QKeySequence::NativeText);
  return shown.join(QStringLiteral(", "));
}

}  // namespace

QWidget* TMain::KeysWindow() const {
  return keysWindow_;
}

void TMain::ShowKeysWindow() {
  if (!keysWindow_) {
    auto* window = new QDialog(this);
    window->setObjectName(QStringLiteral("KeysWindow"));
    window->setWindowTitle(tr("Keys"));
    window->setModal(false);
    auto* list = new QTreeWidget(window);
    list->setObjectName(QStringLiteral("KeysList"));
    list->setColumnCount(2);
    list->setHeaderLabels({tr("Command"), tr("Keys")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::StrongFocus);
    auto section = [list](const QString& title) {
      auto* item = new QTreeWidgetItem(list, {title});
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
      item->setFirstColumnSpanned(true);
      return item;
    };
    section(tr("Anywhere in the window"));
    for (const TWindowKey& k : WindowKeys())
      new QTreeWidgetItem(list, {tr(k.title), KeysText(k.keys)});
    section(tr("In a pane's items"));
    // One row per command, with all its keys, in the table's order.
    QList<TListCommand> listed;
    for (const TListKey& k : ListKeys()) {
      if (listed.contains(k.command)) continue;
      listed << k.command;
      QList<QKeySequence> keys;
      for (const TListKey& other : ListKeys())
        if (other.command == k.command) keys << QKeySequence(other.key);
      new QTreeWidgetItem(list, {tr(k.title), KeysText(keys)});
    }
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(list);
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    window->resize(std::max(560, list->columnWidth(0) + list->columnWidth(1) + 60), 600);
    // Over the window it belongs to.
    QRect r(QPoint(), window->size());
    r.moveCenter(frameGeometry().center());
    window->move(r.topLeft());
    keysWindow_ = window;
  }
  keysWindow_->show();
  keysWindow_->raise();
  keysWindow_->activateWindow();
}
