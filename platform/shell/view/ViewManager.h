#pragma once
// TViewManager: a store of named pane views. Snapshot captures what a pane
// shows (its folder, the selected items, the focused and the top item),
// ShowView puts a pane back into that state, and the store reads and writes
// itself as bytes. The bytes come back from a settings file that anyone may
// have edited: every length and count is checked against what remains
// before anything is allocated, and bytes that end early raise EReadError.
//
// Byte layout, little-endian, for stream version 3 (the only one):
//   [u32 version, only when asked for]  u32 number of views, then per view:
//   u32 n, n × (idlist, u8 expanded)        expanded branches
//   u8 has, [idlist]                        folder holding the selection (absolute)
//   u32 n, n × idlist                       selected items (relative to that folder)
//   u8 has, [idlist]                        folder shown (absolute)
//   u8 has, [idlist]                        top item (absolute)
//   u8 has, [idlist]                        focused item (absolute)
//   i32                                     root-folder kind (TRootFolder)
//   text                                    custom root path
//   u32 n, n × (idlist, u32 len, len bytes) per-node storage
//   text                                    the view's name
// idlist = u32 len, len bytes: an item identifier (TNamespace::Identifier,
// raw file-name bytes kept), or 'N' + the raw name of an item relative to
// its folder. text = u32 count, count × UTF-16LE code unit.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/model/PaneController.h"

class TStream;
class TVirtualExplorerListviewEx;

class TViewManager {
 public:
  struct TView {
    QString Name;
    std::vector<std::pair<QByteArray, bool>> Expanded;
    std::optional<QByteArray> SelectionFolder;
    QList<QByteArray> Selected;
    std::optional<QByteArray> Folder;
    std::optional<QByteArray> Top;
    std::optional<QByteArray> Focused;
    int RootFolder = rfDesktop;
    QString CustomRootPath;
    std::vector<std::pair<QByteArray, QByteArray>> Storage;
    friend bool operator==(const TView&, const TView&) = default;
  };

  // Captures the list view into the view of that name (replaced, or added).
  // A list view without a valid folder gives an empty view.
  void Snapshot(const QString& viewName, const TVirtualExplorerListviewEx* L);
  // The same from a state captured before (a tab not shown now).
  void Snapshot(const QString& viewName, const TListviewViewState& state);
  // The state the view of that name holds; none when there is no such view.
  std::optional<TListviewViewState> StateOf(const QString& viewName) const;
  // Appends every view to the stream.
  void SaveToStream(TStream* stream, int version, bool writeVersion) const;
  // Empties the store and reads the views from the stream's position.
  // Throws EReadError when the bytes end early or a length inside them runs
  // past their end.
  void LoadFromStream(TStream* stream, int version, bool readVersion);
  // Applies the view of that name (case ignored) to the list view: the
  // selection is cleared, the stored folder shown, the stored items that are
  // there selected and the focused item scrolled to the top. No such view:
  // nothing happens.
  void ShowView(const QString& viewName, TVirtualExplorerListviewEx* L) const;

  const std::vector<TView>& Views() const { return views_; }
  const TView* Find(const QString& viewName) const;
  void Clear() { views_.clear(); }

 private:
  std::vector<TView> views_;
};
