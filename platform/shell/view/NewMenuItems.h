#pragma once
// The templates of the "New" submenu and their list.
//
// Ownership: a template belongs to the submenu entry that shows it (the
// entry destroys it); the list only refers to its templates. A template that
// never got an entry (dropped as a duplicate, or left over when building the
// submenu failed half-way) has no other owner, so the list destroys it.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class TVirtualShellNewMenuItem;

enum TNewShellKind {
  nmk_Unknown,
  nmk_Null,      // an empty file
  nmk_FileName,  // a copy of the template's file
  nmk_Command,   // runs a command (no Linux template has one)
  nmk_Data,      // a file holding the template's bytes
  nmk_Folder,
  nmk_Shortcut  // a symbolic link, from a small dialog
};

class TVirtualShellNewItem : public QObject {
  Q_OBJECT
 public:
  TVirtualShellNewItem() = default;
  TVirtualShellNewItem(TNewShellKind kind, const QString& caption)
      : kind_(kind), caption_(caption) {}

  TNewShellKind NewShellKind() const { return kind_; }
  void SetNewShellKind(TNewShellKind k) { kind_ = k; }
  QString Caption() const { return caption_; }
  void SetCaption(const QString& c) { caption_ = c; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i) { imageIndex_ = i; }
  // The entry that shows (and owns) this template; null while it has none.
  TVirtualShellNewMenuItem* MenuItem() const { return menuItem_; }
  void SetMenuItem(TVirtualShellNewMenuItem* entry) { menuItem_ = entry; }

  // ".txt": the created file's name ends with it; "" for folders.
  QString Extension() const { return extension_; }
  void SetExtension(const QString& e) { extension_ = e; }
  // nmk_FileName: the template's file (raw path).
  QByteArray FileName() const { return fileName_; }
  void SetFileName(const QByteArray& f) { fileName_ = f; }
  // nmk_Data: the bytes written.
  QByteArray Data() const { return data_; }
  void SetData(const QByteArray& d) { data_ = d; }
  // nmk_Command: the command line.
  QString Command() const { return command_; }
  void SetCommand(const QString& c) { command_ = c; }

 private:
  TNewShellKind kind_ = nmk_Unknown;
  QString caption_;
  int imageIndex_ = -1;
  TVirtualShellNewMenuItem* menuItem_ = nullptr;
  QString extension_;
  QByteArray fileName_;
  QByteArray data_;
  QString command_;
};

class TVirtualShellNewItemList {
 public:
  TVirtualShellNewItemList() = default;
  ~TVirtualShellNewItemList();
  TVirtualShellNewItemList(const TVirtualShellNewItemList&) = delete;
  TVirtualShellNewItemList& operator=(const TVirtualShellNewItemList&) = delete;

  // Whether the list destroys its templates (with it and when they are
  // removed). Templates without an entry are destroyed either way.
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool v) { ownsObjects_ = v; }

  // Fills the list with one template per kind of item the desktop offers
  // under "New", with kind, caption, extension and image index.
  void BuildList();
  // Removes templates until no two have the same caption (compared case by
  // case); the first of each caption stays.
  void StripDuplicates();

  int Count() const { return int(items_.size()); }
  TVirtualShellNewItem* Items(int i) const { return items_.at(size_t(i)); }
  void Add(TVirtualShellNewItem* item) { items_.emplace_back(item); }
  void Clear();

 private:
  void Release(TVirtualShellNewItem* item) const;

  std::vector<QPointer<TVirtualShellNewItem>> items_;
  bool ownsObjects_ = true;
};
