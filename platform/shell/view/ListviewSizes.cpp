// The pane list view's folder sizes: the sizes PaneCommands measured, drawn
// in the Details view's Size column of their folders (the model shows
// folders without a size), and added up in the status line: the selected
// measured folders, or all measured ones when none of them is selected.
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/model/FolderSizes.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ItemDelegate.h"
#include "platform/shell/view/ListviewViews.h"
#include "platform/shell/view/PaneStatusLine.h"

namespace {

QString Counted(qint64 n, const char* one, const char* many) {
  return n == 1 ? QObject::tr(one) : QObject::tr(many).arg(QLocale().toString(n));
}

QString SizesSummary(int folders, bool measuring, const TreeSize& size, const QString& one) {
  // Joined, not substituted into one another: a name holding "%1" stays.
  const QString what =
      folders == 1 && !one.isEmpty() ? one : Counted(folders, "1 folder", "%1 folders");
  QString text = what + QStringLiteral(": ") + FormatDataSize(size.bytes) + QObject::tr(" in ") +
                 Counted(size.Items(), "1 item", "%1 items");
  if (size.otherDisks > 0)
    text += QStringLiteral(", ") + Counted(size.otherDisks, "1 folder on another disk left out",
                                           "%1 folders on other disks left out");
  if (size.unreadable > 0)
    text += QStringLiteral(", ") +
            Counted(size.unreadable, "1 folder unreadable", "%1 folders unreadable");
  return measuring ? QObject::tr("Calculating sizes… ") + text : text;
}

}  // namespace

void TVirtualExplorerListviewEx::ConnectFolderSizes() {
  FolderSizes* sizes = commands_->Sizes();
  detailsDelegate_->TextOverride = [this](const QModelIndex& index) {
    return FolderSizeText(index);
  };
  // Running totals and results arrive in bursts: the line and the column
  // follow once per turn of the event loop.
  auto* update = new QTimer(this);
  update->setSingleShot(true);
  update->setInterval(0);
  // The widest size text since the last turn: a size column made for
  // files' sizes may be too narrow for a folder's.
  auto widest = std::make_shared<int>(0);
  connect(update, &QTimer::timeout, this, [this, widest] {
    status_->SetSizesText(FolderSizesStatus());
    QHeaderView* header = details_->header();
    const int needed =
        *widest + 2 * details_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    *widest = 0;
    if (!controller_->Folder().IsComputer() && TFolderColumn::Size < header->count() &&
        header->sectionSize(TFolderColumn::Size) < needed)
      header->resizeSection(TFolderColumn::Size, needed);
    details_->viewport()->update();
  });
  const auto schedule = [update] {
    if (!update->isActive()) update->start();
  };
  connect(sizes, &FolderSizes::sizeChanged, this,
          [this, sizes, widest, schedule](const QByteArray& name) {
            if (const FolderSizes::Entry* e = sizes->Find(name); e && e->size.isFolder)
              *widest =
                  std::max(*widest, details_->fontMetrics().horizontalAdvance(
                                        FormatExplorerSize(e->size.bytes) + QStringLiteral("…")));
            schedule();
          });
  connect(sizes, &FolderSizes::cleared, this, schedule);
  connect(sizes, &FolderSizes::finished, this, schedule);
  connect(selection_, &QItemSelectionModel::selectionChanged, this, [sizes, schedule] {
    if (sizes->Sum().folders > 0) schedule();
  });
}

QString TVirtualExplorerListviewEx::FolderSizeText(const QModelIndex& index) const {
  if (index.column() != TFolderColumn::Size || controller_->Folder().IsComputer()) return {};
  const FolderSizes::Entry* entry = commands_->Sizes()->Find(model_->ItemRawName(index));
  if (!entry) return {};
  if (entry->done) return entry->size.isFolder ? FormatExplorerSize(entry->size.bytes) : QString();
  return entry->size.Items() == 0 ? tr("Calculating…")
                                  : FormatExplorerSize(entry->size.bytes) + QStringLiteral("…");
}

QString TVirtualExplorerListviewEx::FolderSizesStatus() const {
  const FolderSizes* sizes = commands_->Sizes();
  const FolderSizes::Total all = sizes->Sum();
  if (all.folders == 0) return {};
  // The selected folders that were measured, if any.
  FolderSizes::Total chosen;
  QString one;
  for (const QModelIndex& i : selection_->selectedRows(0)) {
    const FolderSizes::Entry* e = sizes->Find(model_->ItemRawName(i));
    if (!e || (e->done && !e->size.isFolder)) continue;
    ++chosen.folders;
    if (!e->done) ++chosen.measuring;
    chosen.size.bytes += e->size.bytes;
    chosen.size.files += e->size.files;
    chosen.size.folders += e->size.folders;
    chosen.size.otherDisks += e->size.otherDisks;
    chosen.size.unreadable += e->size.unreadable;
    one = i.data(Qt::DisplayRole).toString();
  }
  const FolderSizes::Total& shown = chosen.folders > 0 ? chosen : all;
  return SizesSummary(shown.folders, sizes->IsCalculating() && shown.measuring > 0, shown.size,
                      chosen.folders == 1 ? one : QString());
}
