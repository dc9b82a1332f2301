#include "platform/shell/view/PathCompleter.h"

#include <QAbstractItemView>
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
}

TPathCompleter::~TPathCompleter() {
  if (cancel_) cancel_->store(true);
  channel_->Close();
}

void TPathCompleter::Typed(const QString& text) {
  const qsizetype slash = text.lastIndexOf(u'/');
  const QString folderText = slash >= 0 ? text.left(slash + 1) : QString();
  if (folderText == folderText_) return;
  // Typing went on into another folder: what was being listed is not wanted.
  if (cancel_) cancel_->store(true);
  folderText_ = folderText;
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
  candidates_->setStringList(candidates);
  // Offer them at once when the user is still typing in that folder.
  if (QWidget* w = widget(); w && w->hasFocus() && !candidates.isEmpty()) complete();
  emit foldersListed();
}
