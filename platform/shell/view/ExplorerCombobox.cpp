#include "platform/shell/view/ExplorerCombobox.h"

#include <sys/stat.h>

#include <QAction>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/shell/core/DirectoryFd.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/Launcher.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/core/VolumeList.h"
#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/view/AddressModel.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/PathCompleter.h"
#include "platform/vcl/Application.h"

namespace {

// The width of the ring around the box.
constexpr int kRing = 2;

// The raw paths a typed path may mean, the likeliest first: as typed (UTF-8,
// or the raw bytes a file URL's escapes give); pasted from a Latin-1 source;
// percent escapes in a plain path.
QList<QByteArray> Candidates(const QString& text, const QByteArray& parsed) {
  QList<QByteArray> out{parsed};
  if (text.startsWith(u'/')) {
    bool latin1 = false;
    for (QChar c : text) {
      if (c.unicode() > 0xFF) {
        latin1 = false;
        break;
      }
      if (c.unicode() > 0x7F) latin1 = true;
    }
    if (latin1) out.append(CleanPath(text.toLatin1()));
    if (text.contains(u'%')) out.append(CleanPath(QByteArray::fromPercentEncoding(text.toUtf8())));
  }
  QList<QByteArray> unique;
  for (const QByteArray& raw : out)
    if (!raw.isEmpty() && !unique.contains(raw)) unique.append(raw);
  return unique;
}

}  // namespace

TVirtualExplorerCombobox::TVirtualExplorerCombobox(QWidget* parent, const QString& name)
    : TControl(parent, name), channel_(MakeChannel(this)) {
  auto* layout = new QVBoxLayout(this);
  // A ring around the box, in the highlight colour for the active pane's
  // (see SetDrawnActive); the same width in every pane, so marking moves
  // nothing.
  layout->setContentsMargins(kRing, kRing, kRing, kRing);
  setAutoFillBackground(true);
  box_ = new QComboBox(this);
  box_->setObjectName(QStringLiteral("AddressBox"));
  box_->setEditable(true);
  box_->setInsertPolicy(QComboBox::NoInsert);
  box_->setMaxVisibleItems(20);
  box_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box_->setMinimumContentsLength(8);
  box_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  items_ = new TAddressModel(box_);
  box_->setModel(items_);
  box_->setItemDelegate(new TAddressDelegate(box_));
  completer_ = new TPathCompleter(box_);
  box_->setCompleter(completer_);
  // The edit field's focus goes to the box, which hands it its keys and
  // focus changes by calling it directly, past any filter: the box is
  // watched, and the field for what reaches it on its own.
  box_->installEventFilter(this);
  box_->lineEdit()->installEventFilter(this);
  layout->addWidget(box_);
  setFocusProxy(box_);

  // The volumes are read off the GUI thread at start and whenever the mount
  // table changes; show them when they come in.
  connect(&TVolumeList::Instance(), &TVolumeList::changed, this,
          &TVirtualExplorerCombobox::ReadVolumes);
  WatchPlaces();
  connect(box_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { GoTo(box_->lineEdit()->text()); });
  connect(box_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    ++typedGeneration_;  // a path still being looked at is no longer wanted
    lookingUp_ = false;
    completer_->Typed(text);
  });
  // Browsing rebuilds the items; not while the box is still busy choosing.
  connect(box_, &QComboBox::activated, this,
          [this](int row) { QTimer::singleShot(0, this, [this, row] { ChooseItem(row); }); });
}

TVirtualExplorerCombobox::~TVirtualExplorerCombobox() {
  channel_->Close();
}

void TVirtualExplorerCombobox::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  ShowFolder();
}

void TVirtualExplorerCombobox::SetTextType(TExplorerComboboxText t) {
  if (t == textType_) return;
  textType_ = t;
  ShowFolder();
}

TVirtualExplorerListviewEx* TVirtualExplorerCombobox::VirtualExplorerTree() const {
  return tree_;
}

void TVirtualExplorerCombobox::SetVirtualExplorerTree(TVirtualExplorerListviewEx* tree) {
  if (tree_ == tree) return;
  if (tree_) disconnect(tree_->Controller(), nullptr, this, nullptr);
  tree_ = tree;
  if (!tree_) return;
  // The box follows the pane's folder; the pane does not know about it.
  connect(tree_->Controller(), &PaneController::folderChanged, this,
          &TVirtualExplorerCombobox::ListviewFolderChanged);
  if (tree_->Active()) ListviewFolderChanged(tree_->RootFolderNamespace());
  if (tree_->ExplorerComboBox() != this) tree_->SetExplorerComboBox(this);
}

void TVirtualExplorerCombobox::ListviewFolderChanged(const TNamespace& folder) {
  folder_ = folder;
  hasFolder_ = true;
  path_ = folder.GetNameForParsing();
  ShowFolder();
  ReadVolumes();
}

void TVirtualExplorerCombobox::ReadVolumes() {
  VolumesRead(TVolumeList::Instance().Volumes());
}

void TVirtualExplorerCombobox::VolumesRead(const std::vector<VolumeInfo>& volumes) {
  if (!items_->SetVolumes(volumes) || box_->lineEdit()->hasFocus()) return;
  // Rebuilding the items resets the edit text; a typed path that was
  // refused stays there to be corrected.
  const QString text = box_->lineEdit()->text();
  const bool typed =
      !hasFolder_ || text != TAddressModel::TextFor(folder_, textType_ == ecbtFullPath);
  ShowFolder();
  if (typed) box_->setEditText(text);
}

void TVirtualExplorerCombobox::ShowFolder() {
  const QSignalBlocker block(box_);
  if (!active_ || !hasFolder_) {
    items_->Build(nullptr, textType_ == ecbtFullPath);
    box_->setCurrentIndex(-1);
    box_->setEditText(QString());
    return;
  }
  const int row = items_->Build(&folder_, textType_ == ecbtFullPath);
  box_->setCurrentIndex(row);
  box_->setEditText(TAddressModel::TextFor(folder_, textType_ == ecbtFullPath));
  const QString shown =
      folder_.IsFileSystem() ? folder_.GetNameForParsing() : folder_.GetNameInFolder();
  box_->setToolTip(keyHint_.isEmpty() ? shown : shown + u'\n' + keyHint_);
}

void TVirtualExplorerCombobox::FocusAddress() {
  box_->setFocus(Qt::ShortcutFocusReason);
  box_->lineEdit()->selectAll();
}

void TVirtualExplorerCombobox::SetKeyHint(const QString& hint) {
  keyHint_ = hint;
  if (box_->toolTip().isEmpty()) box_->setToolTip(hint);
}

void TVirtualExplorerCombobox::SetDrawnActive(bool active) {
  drawnActive_ = active;
  // The text of the other panes' boxes half-way to the background: still
  // readable, clearly not the one that types.
  QPalette p = palette();
  if (!active) {
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
      const QColor text = p.color(g, QPalette::Text), base = p.color(g, QPalette::Base);
      p.setColor(g, QPalette::Text,
                 QColor((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                        (text.blue() + base.blue()) / 2));
    }
  }
  box_->setPalette(p);
  QPalette ring = palette();
  const QColor surround = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                         : ring.color(QPalette::Window);
  const QColor accent = ring.color(QPalette::Highlight);
  const QColor target = QColor::fromRgbF(surround.redF() * 0.4f + accent.redF() * 0.6f,
                                         surround.greenF() * 0.4f + accent.greenF() * 0.6f,
                                         surround.blueF() * 0.4f + accent.blueF() * 0.6f);
  ring.setColor(QPalette::Window, active ? accent : drawnTarget_ ? target : surround);
  setPalette(ring);
}

void TVirtualExplorerCombobox::SetLinkedMark(bool linked) {
  if (linked == LinkedMark()) return;
  if (!linked) {
    delete linkedMark_;
    linkedMark_ = nullptr;
    return;
  }
  linkedMark_ = box_->lineEdit()->addAction(
      QIcon::fromTheme(QStringLiteral("insert-link"),
                       QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"))),
      QLineEdit::TrailingPosition);
  linkedMark_->setObjectName(QStringLiteral("LinkedMark"));
  linkedMark_->setToolTip(tr("Linked: this pane browses together with the other linked panes"));
}

void TVirtualExplorerCombobox::SetDrawnTarget(bool target) {
  if (target == drawnTarget_) return;
  drawnTarget_ = target;
  SetDrawnActive(drawnActive_);
}

void TVirtualExplorerCombobox::ChooseItem(int row) {
  if (ChoosePlace(row)) return;
  const TNamespace target = items_->NamespaceAt(row);
  if (!target.IsValid() || !tree_) return;
  RunHandler([&] { tree_->BrowseTo(target); });
  // Refused, or the same folder: the box shows the pane's folder again.
  if (!hasFolder_ || folder_ != target) ShowFolder();
}

void TVirtualExplorerCombobox::GoTo(const QString& typed) {
  ++typedGeneration_;
  lookingUp_ = false;
  const QString text = typed.trimmed();
  if (text.isEmpty() || !tree_) {
    ShowFolder();
    return;
  }
  const bool url = text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
  if (text.contains(QChar(0)) || (url && text.contains(QLatin1String("%00")))) {
    Problem(tr("“%1” cannot be opened: a path cannot contain a NUL character.")
                .arg(ShownInMessage(text)));
    return;
  }
  const std::optional<TNamespace> target = TNamespace::Parse(text);
  if (!target || !target->IsValid()) {
    Problem(tr("“%1” is not a folder. Type a full path, such as /usr/share or ~/Documents.")
                .arg(ShownInMessage(text)));
    return;
  }
  if (!target->IsFileSystem()) {
    RunHandler([&] { tree_->BrowseTo(*target); });
    if (!hasFolder_ || folder_ != *target) ShowFolder();
    if (tree_->Active()) tree_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Whether it is a folder, a file or nothing is a stat, which may hang on a
  // dead mount: a worker finds out.
  lookingUp_ = true;
  StartWorker([channel = channel_, generation = typedGeneration_, text,
               candidates = Candidates(url ? QString() : text, target->RawPath())] {
    for (const QByteArray& raw : candidates) {
      struct stat st {};
      // Walked as browsing walks it: a path past PATH_MAX is found too.
      if (StatPath(raw, &st) != 0) continue;
      const Found found = S_ISDIR(st.st_mode) ? Found::Folder : Found::File;
      channel->PostTo(&TVirtualExplorerCombobox::LookedUp, generation, text, raw, int(found));
      return;
    }
    channel->PostTo(&TVirtualExplorerCombobox::LookedUp, generation, text, candidates.value(0),
                    int(Found::Nothing));
  });
}

void TVirtualExplorerCombobox::LookedUp(quint64 generation, const QString& typed,
                                        const QByteArray& raw, int found) {
  if (generation != typedGeneration_ || !tree_) {  // typing went on
    emit lookupAnswered(false);
    return;
  }
  lookingUp_ = false;
  emit lookupAnswered(true);
  switch (Found(found)) {
    case Found::Nothing:
      Problem(tr("The folder “%1” does not exist.").arg(ShownInMessage(typed)));
      return;
    case Found::File:
      // A file: open it, as the pane would, and stay where we are.
      if (const QString why = OpenWithDefaultApplication(raw); !why.isEmpty())
        Problem(tr("“%1” could not be opened. %2").arg(ShownInMessage(typed), why));
      else
        ShowFolder();
      return;
    case Found::Folder: {
      const TNamespace target = TNamespace::FromPath(raw);
      RunHandler([&] { tree_->BrowseTo(target); });
      if (!hasFolder_ || folder_ != target) ShowFolder();
      if (tree_->Active()) tree_->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void TVirtualExplorerCombobox::Problem(const QString& message) {
  // The typed text stays, selected, so that it can be corrected at once.
  box_->lineEdit()->selectAll();
  if (tree_)
    tree_->ShowMessage(message, true);
  else
    QToolTip::showText(box_->mapToGlobal(QPoint(0, box_->height())), message, box_);
}

bool TVirtualExplorerCombobox::eventFilter(QObject* watched, QEvent* event) {
  const bool field = watched == box_ || watched == box_->lineEdit();
  if (field && event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && !lookingUp_) {
    // Leaving the box drops what was typed: it shows the pane's folder.
    ShowFolder();
  }
  if (field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !box_->view()->isVisible() &&
        !(completer_->popup() && completer_->popup()->isVisible())) {
      ++typedGeneration_;
      lookingUp_ = false;
      ShowFolder();  // back to the folder shown, dropping what was typed
      box_->lineEdit()->selectAll();
      // and back to the list, where the keys act on the items again
      if (tree_ && tree_->Active() && tree_->isVisible()) tree_->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return TControl::eventFilter(watched, event);
}

void TVirtualExplorerCombobox::showEvent(QShowEvent* event) {
  TControl::showEvent(event);
  if (box_->accessibleName().isEmpty() || box_->property("hexapaneSharedName").toBool()) {
    box_->setAccessibleName(accessibleName());
    box_->setAccessibleDescription(accessibleDescription());
    box_->setProperty("hexapaneSharedName", true);
  }
}
