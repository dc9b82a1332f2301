// FolderModel: what the rows of a location beyond the local disk show
// beyond a folder's (GIO's names for them, the trash's columns).
#include "platform/shell/core/FolderFormat.h"
#include "platform/shell/core/LocationUri.h"
#include "platform/shell/model/FolderModel.h"

bool FolderModel::IsTrashFolder() const {
  return kind_ == FolderKind::Location && dir_.startsWith("trash:");
}

QString FolderModel::LocationDisplayName(const FolderItem& item) const {
  // An entry that is missing or has an empty display name falls through to the decoded raw name,
  // so a row doesn't go blank for want of GIO's name.
  if (entries_) {
    if (const auto entry = entries_->Find(item.Name()); entry && !entry->displayName.isEmpty())
      return entry->displayName;
  }
  return DecodeFileName(item.Name());
}

QString FolderModel::LocationColumnText(const FolderItem& item, int column) const {
  if (!IsTrashFolder() || !entries_) return {};
  const auto entry = entries_->Find(item.Name());
  if (!entry) return {};
  // The trash's own columns continue after TFolderColumn's 0 to 3.
  switch (column) {
    case 4:
      return DecodeFileName(ParentPath(entry->origPath));
    case 5:
      // A deletion time of zero or less counts as unknown and leaves the cell blank.
      return entry->deletedMs > 0 ? FormatDateTime(entry->deletedMs) : QString();
  }
  return {};
}

QVariant FolderModel::LocationData(const FolderItem& item, int role) const {
  if (kind_ != FolderKind::Location || !entries_) return {};
  const auto entry = entries_->Find(item.Name());
  if (!entry) return {};
  switch (role) {
    case TargetUriRole:
      return entry->targetUri.isEmpty() ? QVariant() : QVariant(entry->targetUri);
    case OriginalPathRole:
      return entry->origPath.isEmpty() ? QVariant() : QVariant(entry->origPath);
  }
  return {};
}

QModelIndex FolderModel::IndexOfLocation(const QByteArray& uri) const {
  if (kind_ != FolderKind::Location) return {};
  const TNamespace item = TNamespace::FromUri(uri);
  if (!item.IsValid()) return {};
  const std::optional<TNamespace> parent = item.Parent();
  // Only a direct child of the folder shown can have a row, so a URI deeper down or elsewhere
  // gives an invalid index before names are looked up.
  if (!parent || *parent != folder_) return {};
  return IndexOfName(LocationBaseName(item.Uri()));
}
