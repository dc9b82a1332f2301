/*
 * Stores pane states under names, as identifier bytes rather than live items, so that they can be
 * written to a stream and resolved again later. Snapshot turns a state into such a record, StateOf
 * turns the record back, dropping selected items that no longer resolve, and ShowView applies the
 * result to a list view. SaveToStream and LoadFromStream must handle the fields in exactly the
 * same order, since the bytes carry no field tags. Loading checks lengths and the version;
 * identifiers are not interpreted until StateOf.
 */
#include "platform/shell/view/ViewManager.h"

#include <QGuiApplication>
#include <QtEndian>

#include "platform/shell/view/ExplorerListview.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Exceptions.h"

namespace {

constexpr int kStreamVersion = 3;
// Marks a relative name. FromRelativeId goes by this first byte alone, so no absolute identifier
// may begin with it.
constexpr char kRelative = 'N';

class Writer {
 public:
  explicit Writer(TStream* s) : s_(s) {}
  void U8(uint8_t v) { s_->WriteBuffer(&v, 1); }
  void U32(uint32_t v) {
    const uint32_t le = qToLittleEndian(v);
    s_->WriteBuffer(&le, 4);
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  void Bytes(const QByteArray& b) {
    U32(uint32_t(b.size()));
    s_->WriteBuffer(b.constData(), b.size());
  }
  // The flag byte keeps an absent value apart from an empty one: absent is the single byte 0,
  // empty is 1 followed by a zero length, five bytes in all.
  void Optional(const std::optional<QByteArray>& b) {
    U8(b ? 1 : 0);
    if (b) Bytes(*b);
  }
  void Text(const QString& t) {
    U32(uint32_t(t.size()));
    for (QChar c : t) {
      const uint16_t le = qToLittleEndian(c.unicode());
      s_->WriteBuffer(&le, 2);
    }
  }

 private:
  TStream* s_;
};

class Reader {
 public:
  explicit Reader(TStream* s) : s_(s) {}
  uint8_t U8() {
    uint8_t v;
    s_->ReadBuffer(&v, 1);
    return v;
  }
  uint32_t U32() {
    uint32_t v;
    s_->ReadBuffer(&v, 4);
    return qFromLittleEndian(v);
  }
  int32_t I32() { return int32_t(U32()); }
  // A length is checked against the bytes that remain before it is used.
  qint64 Length(qint64 unit) {
    // Held in 64 bits so that the product below cannot wrap: even 4294967295 times a unit of 28
    // fits.
    const qint64 n = U32();
    if (n * unit > s_->Remaining()) throw EReadError();
    return n;
  }
  QByteArray Bytes() {
    QByteArray b(Length(1), Qt::Uninitialized);
    s_->ReadBuffer(b.data(), b.size());
    return b;
  }
  std::optional<QByteArray> Optional() {
    if (U8() == 0) return std::nullopt;
    return Bytes();
  }
  QString Text() {
    const qint64 n = Length(2);
    QString t(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i) {
      uint16_t le;
      s_->ReadBuffer(&le, 2);
      t[i] = QChar(qFromLittleEndian(le));
    }
    return t;
  }
  // A count of entries of at least `minSize` bytes each.
  qint64 Count(qint64 minSize) { return Length(minSize); }

 private:
  TStream* s_;
};

void CheckVersion(int version) {
  // Only one layout exists; bytes that claim another cannot be read.
  if (version != kStreamVersion) throw EReadError();
}

// An item relative to its folder: its raw name when it lies directly in it
// (a file-system folder), its absolute identifier otherwise.
QByteArray RelativeId(const TNamespace& folder, const TNamespace& item) {
  // Direct children only: /a/b.txt in /a becomes Nb.txt, while an item deeper down or outside
  // keeps its full identifier.
  if (item.IsFileSystem() && folder.IsFileSystem() && item.Parent() == folder) {
    const QByteArray& path = item.RawPath();
    return kRelative + path.mid(path.lastIndexOf('/') + 1);
  }
  return item.Identifier();
}

TNamespace FromId(const QByteArray& id) {
  // A NUL cannot be part of a path: such bytes name nothing.
  if (id.contains('\0')) return {};
  return TNamespace::FromIdentifier(id);
}

TNamespace FromRelativeId(const TNamespace& folder, const QByteArray& id) {
  if (id.startsWith(kRelative)) {
    const QByteArray name = id.mid(1);
    if (name.contains('\0') || name == "." || name == "..") return {};
    return folder.Child(name);
  }
  return FromId(id);
}

TNamespace RootOfKind(int kind) {
  switch (kind) {
    case rfDesktop:
      return TNamespace::Desktop();
    case rfMyComputer:
      return TNamespace::Computer();
    case rfHome:
      return TNamespace::Home();
    // rfFileSystem ends here too, as the kind alone names no folder, and so does an unknown number
    // read from a stream.
    default:
      return {};
  }
}

// The busy cursor while a view is applied.
class BusyCursor {
 public:
  // Override cursors need a GUI application; the answer is kept so that the destructor restores
  // exactly when the constructor set one.
  BusyCursor() : on_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyCursor() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool on_;
};

}  // namespace

// The pointer goes into views_, so adding a view, loading or clearing can leave it dangling.
const TViewManager::TView* TViewManager::Find(const QString& viewName) const {
  for (const TView& v : views_)
    if (v.Name.compare(viewName, Qt::CaseInsensitive) == 0) return &v;
  return nullptr;
}

void TViewManager::Snapshot(const QString& viewName, const TVirtualExplorerListviewEx* L) {
  TListviewViewState state;
  if (L->RootFolderNamespace().IsValid()) state = L->CaptureViewState();
  Snapshot(viewName, state);
}

void TViewManager::Snapshot(const QString& viewName, const TListviewViewState& state) {
  TView view;
  view.Name = viewName;
  // Without a valid folder the record keeps its defaults; RootFolder is then rfDesktop, so StateOf
  // will give the Desktop.
  if (state.Folder.IsValid()) {
    // Items on the Desktop are named from the Desktop, the root: no folder.
    if (!state.Folder.IsDesktop()) view.SelectionFolder = state.Folder.Identifier();
    for (const TNamespace& ns : state.Selected) view.Selected.append(RelativeId(state.Folder, ns));
    view.Folder = state.Folder.Identifier();
    if (state.Top.IsValid()) view.Top = state.Top.Identifier();
    if (state.Focused.IsValid()) view.Focused = state.Focused.Identifier();
    view.RootFolder = state.Folder.IsDesktop()             ? rfDesktop
                      : state.Folder.IsComputer()          ? rfMyComputer
                      : state.Folder == TNamespace::Home() ? rfHome
                                                           : rfFileSystem;
  }
  for (TView& v : views_)
    if (v.Name.compare(viewName, Qt::CaseInsensitive) == 0) {
      v = view;
      return;
    }
  views_.push_back(view);
}

void TViewManager::SaveToStream(TStream* stream, int version, bool writeVersion) const {
  // Checked before the first write, so a refused version leaves the stream untouched.
  CheckVersion(version);
  Writer w(stream);
  if (writeVersion) w.I32(version);
  w.U32(uint32_t(views_.size()));
  for (const TView& v : views_) {
    w.U32(uint32_t(v.Expanded.size()));
    for (const auto& [id, expanded] : v.Expanded) {
      w.Bytes(id);
      w.U8(expanded ? 1 : 0);
    }
    w.Optional(v.SelectionFolder);
    w.U32(uint32_t(v.Selected.size()));
    for (const QByteArray& id : v.Selected) w.Bytes(id);
    w.Optional(v.Folder);
    w.Optional(v.Top);
    w.Optional(v.Focused);
    w.I32(v.RootFolder);
    w.Text(v.CustomRootPath);
    w.U32(uint32_t(v.Storage.size()));
    for (const auto& [id, data] : v.Storage) {
      w.Bytes(id);
      w.Bytes(data);
    }
    w.Text(v.Name);
  }
}

void TViewManager::LoadFromStream(TStream* stream, int version, bool readVersion) {
  // Emptied before anything can throw, and filled only from the finished local list: a failed load
  // leaves no views rather than some of them.
  views_.clear();
  Reader r(stream);
  CheckVersion(readVersion ? r.I32() : version);
  // The smallest view: every count 0, every item absent, two empty texts.
  constexpr qint64 kMinView = 4 + 1 + 4 + 1 + 1 + 1 + 4 + 4 + 4 + 4;
  // The sum is 28, so with 100 bytes left a count of 3 passes and 4 raises EReadError.
  const qint64 count = r.Count(kMinView);
  std::vector<TView> views;
  for (qint64 i = 0; i < count; ++i) {
    TView v;
    const qint64 expanded = r.Count(5);
    for (qint64 j = 0; j < expanded; ++j) {
      // Read in its own statement because the order in which call arguments are evaluated is
      // unspecified, and the identifier must come before the flag.
      QByteArray id = r.Bytes();
      v.Expanded.emplace_back(std::move(id), r.U8() != 0);
    }
    v.SelectionFolder = r.Optional();
    const qint64 selected = r.Count(4);
    for (qint64 j = 0; j < selected; ++j) v.Selected.append(r.Bytes());
    v.Folder = r.Optional();
    v.Top = r.Optional();
    v.Focused = r.Optional();
    v.RootFolder = r.I32();
    v.CustomRootPath = r.Text();
    const qint64 storage = r.Count(8);
    for (qint64 j = 0; j < storage; ++j) {
      QByteArray id = r.Bytes();
      v.Storage.emplace_back(std::move(id), r.Bytes());
    }
    v.Name = r.Text();
    views.push_back(std::move(v));
  }
  views_ = std::move(views);
}

void TViewManager::ShowView(const QString& viewName, TVirtualExplorerListviewEx* L) const {
  const std::optional<TListviewViewState> state = StateOf(viewName);
  if (!state) return;
  // Created after the early return, so an unknown name never touches the cursor; its destructor
  // restores the cursor even if applying throws and the exception is caught further up.
  BusyCursor busy;
  L->ClearSelection();
  L->ApplyViewState(*state);
}

std::optional<TListviewViewState> TViewManager::StateOf(const QString& viewName) const {
  const TView* v = Find(viewName);
  if (!v) return std::nullopt;
  TListviewViewState state;
  // The folder comes from the first source that gives a valid one: custom path, stored identifier,
  // root kind.
  if (!v->CustomRootPath.isEmpty()) {
    if (const auto ns = TNamespace::Parse(v->CustomRootPath)) state.Folder = *ns;
  }
  if (!state.Folder.IsValid() && v->Folder) state.Folder = FromId(*v->Folder);
  if (!state.Folder.IsValid()) state.Folder = RootOfKind(v->RootFolder);
  // Snapshot stores no selection folder for the Desktop, so its absence means the Desktop here.
  const TNamespace selectionFolder =
      v->SelectionFolder ? FromId(*v->SelectionFolder) : TNamespace::Desktop();
  for (const QByteArray& id : v->Selected) {
    const TNamespace ns = FromRelativeId(selectionFolder, id);
    if (ns.IsValid()) state.Selected.append(ns);
  }
  if (v->Focused) state.Focused = FromId(*v->Focused);
  return state;
}
