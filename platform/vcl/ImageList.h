#pragma once
// TImageList: icons addressed by index, as menu items refer to them.
#include <QIcon>
#include <vector>

class TImageList {
 public:
  int Add(const QIcon& icon) {
    icons_.push_back(icon);
    return int(icons_.size()) - 1;
  }
  int Count() const { return int(icons_.size()); }
  QIcon Icon(int index) const {
    return index >= 0 && index < Count() ? icons_[size_t(index)] : QIcon();
  }

 private:
  std::vector<QIcon> icons_;
};
