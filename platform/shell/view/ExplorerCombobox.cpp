#include "platform/shell/view/ExplorerCombobox.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "platform/shell/core/VolumeList.h"
#include "platform/shell/view/AddressModel.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/core/Launcher.h"
#include "platform/vcl/Application.h"

TVirtualExplorerCombobox::TVirtualExplorerCombobox(QWidget* parent, const QString& name)
    : TControl(parent, name) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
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
  box_->lineEdit()->installEventFilter(this);
  layout->addWidget(box_);
  setFocusProxy(box_);

  // The volumes are read off the GUI thread; show them when they come in.
  connect(&TVolumeList::Instance(), &TVolumeList::Changed, this, [this] {
    if (!box_->lineEdit()->hasFocus()) ShowFolder();
  });
  connect(box_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { GoTo(box_->lineEdit()->text()); });
  // Browsing rebuilds the items; not while the box is still busy choosing.
  connect(box_, &QComboBox::activated, this,
          [this](int row) { QTimer::singleShot(0, this, [this, row] { ChooseItem(row); }); });
}

TVirtualExplorerCombobox::~TVirtualExplorerCombobox() = default;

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
  tree_ = tree;
  if (tree_ && tree_->ExplorerComboBox() != this) tree_->SetExplorerComboBox(this);
}

void TVirtualExplorerCombobox::ListviewFolderChanged(const TNamespace& folder) {
  folder_ = folder;
  hasFolder_ = true;
  path_ = folder.GetNameForParsing();
  ShowFolder();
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
  box_->setToolTip(folder_.IsFileSystem() ? folder_.GetNameForParsing()
                                          : folder_.GetNameInFolder());
}

void TVirtualExplorerCombobox::FocusAddress() {
  box_->setFocus(Qt::ShortcutFocusReason);
  box_->lineEdit()->selectAll();
}

void TVirtualExplorerCombobox::ChooseItem(int row) {
  const TNamespace target = items_->NamespaceAt(row);
  if (!target.IsValid() || !tree_) return;
  RunHandler([&] { tree_->BrowseTo(target); });
  // Refused, or the same folder: the box shows the pane's folder again.
  if (!hasFolder_ || folder_ != target) ShowFolder();
}

void TVirtualExplorerCombobox::GoTo(const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty() || !tree_) {
    ShowFolder();
    return;
  }
  const std::optional<TNamespace> target = TNamespace::Parse(text);
  if (!target || !target->IsValid()) {
    Problem(
        tr("“%1” is not a folder. Type a full path, such as /usr/share or ~/Documents.").arg(text));
    return;
  }
  if (target->IsFileSystem() && !target->IsFolder()) {
    if (QFile::exists(QFile::decodeName(target->RawPath()))) {
      // A file: open it, as the pane would, and stay where we are.
      if (!OpenWithDefaultApplication(target->RawPath()))
        Problem(tr("No application could be started to open “%1”.").arg(text));
      else
        ShowFolder();
    } else {
      Problem(tr("The folder “%1” does not exist.").arg(text));
    }
    return;
  }
  RunHandler([&] { tree_->BrowseTo(*target); });
  if (!hasFolder_ || folder_ != *target) ShowFolder();
  if (tree_->Active()) tree_->setFocus(Qt::OtherFocusReason);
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
  if (watched == box_->lineEdit() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && !box_->view()->isVisible() &&
        !(completer_->popup() && completer_->popup()->isVisible())) {
      ShowFolder();  // back to the folder shown, dropping what was typed
      box_->lineEdit()->selectAll();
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
