#include "platform/shell/view/PathCompleter.h"

#include <QAbstractItemView>
#include <QListView>
#include <QStringListModel>
#include <QWidget>
#include <algorithm>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/FolderLister.h"

namespace {

// The raw path of a typed folder part ("~/" for the home folder), or "".
QByteArray RawFolder(const QString& folderText) {
  if (folderText.startsWith(QLatin1String("~/")))
    return JoinPath(HomeDirectoryRaw(), EncodeFileName(folderText.mid(2)));
  if (folderText.startsWith(u'/')) return EncodeFileName(folderText);
  return {};
}

}  // namespace

TPathCompleter::TPathCompleter(QObject* parent) : QCompleter(parent), channel_(MakeChannel(this)) {
  candidates_ = new QStringListModel(this);
  setModel(candidates_);
  setCompletionMode(QCompleter::PopupCompletion);
  setCaseSensitivity(Qt::CaseSensitive);
  // The candidates are sorted: the completer searches them, it does not scan.
  setModelSorting(QCompleter::CaseSensitivelySortedModel);
  if (auto* list = qobject_cast<QListView*>(popup())) list->setUniformItemSizes(true);
}

TPathCompleter::~TPathCompleter() {
  if (cancel_) cancel_->store(true);
  channel_->Close();
}

void TPathCompleter::Typed(const QString& text) {
  const qsizetype slash = text.lastIndexOf(u'/');
  const QString folderText = slash >= 0 ? text.left(slash + 1) : QString();
  typed_ = text;
  if (folderText == folderText_) {
    if (!listing_) Narrow();
    return;
  }
  // Typing went on into another folder: what was being listed is not wanted.
  if (cancel_) cancel_->store(true);
  folderText_ = folderText;
  all_.clear();
  candidates_->setStringList({});
  ++generation_;
  const QByteArray dir = RawFolder(folderText);
  if (dir.isEmpty()) {
    listing_ = false;
    return;
  }
  listing_ = true;
  cancel_ = NewCancelFlag();
  StartWorker([channel = channel_, cancel = cancel_, generation = generation_, dir, folderText] {
    NameStore names;
    FolderRows items;
    ListOptions folders;
    folders.nonFolders = false;
    if (ListDirectory(dir, folders, names, items, *cancel) != 0 || cancel->load()) {
      if (!cancel->load()) channel->PostTo(&TPathCompleter::Listed, generation, QStringList());
      return;
    }
    QStringList candidates;
    candidates.reserve(qsizetype(items.size()));
    for (const FolderItem& item : items)
      if (item.IsFolder()) candidates.append(folderText + DecodeFileName(item.Name()));
    std::sort(candidates.begin(), candidates.end());
    if (!cancel->load()) channel->PostTo(&TPathCompleter::Listed, generation, candidates);
  });
}

void TPathCompleter::Listed(quint64 generation, const QStringList& candidates) {
  if (generation != generation_) return;
  listing_ = false;
  all_ = candidates;
  Narrow();
  // Offer them at once when the user is still typing in that folder.
  if (QWidget* w = widget(); w && w->hasFocus() && !candidates.isEmpty()) complete();
  emit foldersListed();
}

void TPathCompleter::Narrow() {
  // The sorted run of the candidates that begin with what is typed.
  const auto first = std::lower_bound(all_.cbegin(), all_.cend(), typed_);
  QStringList offered;
  for (auto it = first; it != all_.cend() && offered.size() < kMostOffered; ++it) {
    if (!it->startsWith(typed_)) break;
    offered.append(*it);
  }
  if (offered != candidates_->stringList()) candidates_->setStringList(offered);
}

QStringList TPathCompleter::Offered() const {
  return candidates_->stringList();
}
