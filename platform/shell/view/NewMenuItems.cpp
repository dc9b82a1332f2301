#include "platform/shell/view/NewMenuItems.h"

#include <QSet>

#include "platform/shell/core/Templates.h"
#include "platform/shell/view/SysImages.h"

TVirtualShellNewItemList::~TVirtualShellNewItemList() {
  Clear();
}

void TVirtualShellNewItemList::Release(TVirtualShellNewItem* item) const {
  // A template with an entry is the entry's; the list never destroys it
  // unless it owns its templates.
  if (item && (ownsObjects_ || !item->MenuItem())) delete item;
}

void TVirtualShellNewItemList::Clear() {
  for (auto& item : items_) Release(item.data());
  items_.clear();
}

void TVirtualShellNewItemList::BuildList() {
  TTemplateCatalog& catalog = TTemplateCatalog::Instance();
  for (const TTemplateInfo& t : catalog.Templates()) {
    auto* item = new TVirtualShellNewItem(
        t.kind == TTemplateInfo::CopyOfFile ? nmk_FileName : nmk_Null, t.caption);
    item->SetExtension(t.extension);
    item->SetFileName(t.source);
    item->SetImageIndex(t.iconName.isEmpty() ? SystemImageIndexOfType(t.fileType)
                                             : SystemImageIndexOf(t.iconName));
    Add(item);
  }
  // Look again for the next opening: the folders may change meanwhile.
  catalog.Rescan();
}

void TVirtualShellNewItemList::StripDuplicates() {
  QSet<QString> seen;
  std::vector<QPointer<TVirtualShellNewItem>> kept;
  for (auto& item : items_) {
    if (!item) continue;
    if (seen.contains(item->Caption())) {
      Release(item.data());
      continue;
    }
    seen.insert(item->Caption());
    kept.push_back(item);
  }
  items_ = std::move(kept);
}
