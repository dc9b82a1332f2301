// The keys window (F1): every command by name with its keys, the window's
// (PaneKeys.h) and a pane list's (ListviewKeys.h), as the keymap has them
// now. A filter box finds a command by its name or a key; the preset box
// switches between the desktop's keys and a commander's; a row's keys are
// changed with the key field below, and a key that is another command's is
// refused, naming that command. It does not block the program.
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "mainwindow/MainImpl.h"
#include "mainwindow/PaneKeys.h"

namespace {

// Column 0 of a command's row holds the command's id under this role. Section headings have none,
// and an empty id is how the code below tells them apart.
constexpr int kIdRole = Qt::UserRole;

// Keeps no copy of the keys: each change goes to the keymap through main_, and Fill then rebuilds
// the list from it. Fill ends with Filter and ShowProblem, so hidden rows, the Add button and the
// message line follow each rebuild.
class TKeysWindow : public QDialog {
 public:
  explicit TKeysWindow(TMain* main) : QDialog(main), main_(main) {
    setObjectName(QStringLiteral("KeysWindow"));
    setWindowTitle(tr("Keys"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* presetLabel = new QLabel(tr("&Keys like:"), this);
    preset_ = new QComboBox(this);
    preset_->setObjectName(QStringLiteral("KeysPreset"));
    // Each entry carries its preset's id as data; Fill finds the entry by that id, so the order
    // and the wording can change freely.
    preset_->addItem(tr("The desktop (Ctrl+C, Del, F2…)"), KeyMap::DesktopPreset());
    preset_->addItem(tr("A commander (F5 copy, F6 move, F7 new folder, F8 delete…)"),
                     KeyMap::CommanderPreset());
    presetLabel->setBuddy(preset_);
    top->addWidget(presetLabel);
    top->addWidget(preset_, 1);
    layout->addLayout(top);

    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("KeysFilter"));
    filter_->setPlaceholderText(tr("Find a command or a key"));
    filter_->setClearButtonEnabled(true);
    layout->addWidget(filter_);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("KeysList"));
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr("Command"), tr("Keys")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(list_, 1);

    auto* edit = new QHBoxLayout;
    auto* keyLabel = new QLabel(tr("&New key:"), this);
    key_ = new QKeySequenceEdit(this);
    key_->setObjectName(QStringLiteral("KeysEdit"));
    keyLabel->setBuddy(key_);
    add_ = new QPushButton(tr("&Add"), this);
    add_->setObjectName(QStringLiteral("KeysAdd"));
    auto* clear = new QPushButton(tr("&Remove Its Keys"), this);
    clear->setObjectName(QStringLiteral("KeysClear"));
    auto* reset = new QPushButton(tr("&Preset's Keys"), this);
    reset->setObjectName(QStringLiteral("KeysReset"));
    edit->addWidget(keyLabel);
    edit->addWidget(key_, 1);
    edit->addWidget(add_);
    edit->addWidget(clear);
    edit->addWidget(reset);
    layout->addLayout(edit);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("KeysProblem"));
    problem_->setWordWrap(true);
    // Two lines kept for it: the buttons above stay where they are.
    problem_->setMinimumHeight(2 * problem_->fontMetrics().lineSpacing() + 4);
    QPalette warn = problem_->palette();
    warn.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    problem_->setPalette(warn);
    layout->addWidget(problem_);

    // The activated signal comes only from the user's choice. Fill sets the index from code, and
    // with currentIndexChanged that would lead back into this handler.
    connect(preset_, &QComboBox::activated, this, [this](int index) {
      main_->SetKeyPreset(preset_->itemData(index).toString());
      Fill();
    });
    connect(filter_, &QLineEdit::textChanged, this, [this] { Filter(); });
    // Whether a key is taken depends on the row as well as on the key, so both signals lead to the
    // same check.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] { ShowProblem(); });
    connect(key_, &QKeySequenceEdit::keySequenceChanged, this, [this] { ShowProblem(); });
    connect(add_, &QPushButton::clicked, this, [this] { AddKey(); });
    // An empty list leaves the command without keys.
    connect(clear, &QPushButton::clicked, this, [this] { Change({}); });
    connect(reset, &QPushButton::clicked, this, [this] {
      const QString id = CurrentId();
      if (id.isEmpty()) return;
      // This path goes past Change, so it has to apply the keymap itself. It also leaves the key
      // field as it is.
      main_->Keys().ResetKeys(id);
      main_->ApplyKeyMap();
      Fill();
    });
    Fill();
    list_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    list_->resizeColumnToContents(0);
    list_->resizeColumnToContents(1);
    // Measured after Fill, when the columns have their real widths. Columns of 400 and 300 give
    // 760; 300 and 200 would give 560, so the minimum of 640 is used.
    resize(std::max(640, list_->columnWidth(0) + list_->columnWidth(1) + 60), 640);
  }

  // Adds the key in the key field to the current row's command.
  bool AddKey() {
    const QString id = CurrentId();
    const QKeySequence k = key_->keySequence();
    // The Add button is disabled in these cases, but AddKey can also be called directly.
    if (id.isEmpty() || k.isEmpty()) return false;
    QList<QKeySequence> keys = main_->Keys().Keys(id);
    // A key sequence can hold several strokes and only the first is used: Ctrl+K, Ctrl+C adds
    // Ctrl+K. The new key joins those the command has.
    keys << QKeySequence(k[0]);
    return Change(keys);
  }

 private:
  // Empty when there is no current row and also on a section heading, so callers need only one
  // test.
  QString CurrentId() const {
    return list_->currentItem() ? list_->currentItem()->data(0, kIdRole).toString() : QString();
  }

  // Replaces the command's whole key list with the one given. On a refusal it returns before the
  // key field is cleared, so the user can correct the key, and the reason stays on show.
  bool Change(const QList<QKeySequence>& keys) {
    const QString id = CurrentId();
    if (id.isEmpty()) return false;
    QString why;
    if (!main_->SetCommandKeys(id, keys, &why)) {
      problem_->setText(tr("Not changed: %1").arg(why));
      return false;
    }
    key_->clear();
    Fill();
    // Must come last: clearing the field and Fill both run ShowProblem, which would wipe this
    // message.
    problem_->setText(tr("Changed: %1").arg(main_->Keys().Command(id)->title));
    return true;
  }

  void ShowProblem() {
    const QKeySequence k = key_->keySequence();
    const QString other = k.isEmpty() ? QString() : main_->Keys().CommandOf(QKeySequence(k[0]));
    // A key the current row already has does not count as taken.
    const bool taken = !other.isEmpty() && other != CurrentId();
    add_->setEnabled(!CurrentId().isEmpty() && !k.isEmpty() && !taken);
    problem_->setText(taken ? tr("%1 is already the key of “%2”: it cannot be given to another "
                                 "command.")
                                  .arg(QKeySequence(k[0]).toString(QKeySequence::NativeText),
                                       main_->Keys().Command(other)->title)
                            : QString());
  }

  void Fill() {
    // Read before the list is cleared, which destroys the rows; the row with this id is made
    // current again below.
    const QString current = CurrentId();
    preset_->setCurrentIndex(preset_->findData(main_->Keys().Preset()));
    list_->clear();
    auto section = [this](const QString& title) {
      auto* item = new QTreeWidgetItem(list_, {title});
      QFont bold = item->font(0);
      bold.setBold(true);
      item->setFont(0, bold);
      item->setFirstColumnSpanned(true);
      // Enabled but not selectable, so a heading is not greyed and cannot be picked as a command.
      item->setFlags(Qt::ItemIsEnabled);
    };
    // Two passes over the same commands, the window's first; within each section the keymap's
    // order is kept.
    for (bool window : {true, false}) {
      section(window ? tr("Anywhere in the window") : tr("In a pane's items"));
      for (const KeyCommand& c : main_->Keys().Commands()) {
        if (c.window != window) continue;
        auto* item =
            new QTreeWidgetItem(list_, {c.title, KeyMap::NativeText(main_->Keys().Keys(c.id))});
        // The id must be in place before setCurrentItem below, whose signal runs ShowProblem, and
        // that reads the id of the current row.
        item->setData(0, kIdRole, c.id);
        // The lists are compared in order, so the preset's keys in another order also show as the
        // user's own.
        if (main_->Keys().Keys(c.id) != main_->Keys().PresetKeys(c.id)) {
          QFont changed = item->font(1);
          changed.setItalic(true);
          item->setFont(1, changed);
          item->setToolTip(1, tr("Your own keys (the preset's: %1)")
                                  .arg(KeyMap::NativeText(main_->Keys().PresetKeys(c.id))));
        }
        if (c.id == current) list_->setCurrentItem(item);
      }
    }
    // The new rows all start visible, so the filter text has to be applied again.
    Filter();
    ShowProblem();
  }

  // Matches part of the name or of the key text in any case: "f5" finds F5 and Shift+F5 alike.
  // Headings stay even when no row below them matches.
  void Filter() {
    const QString text = filter_->text().trimmed();
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = list_->topLevelItem(i);
      const bool isSection = item->data(0, kIdRole).toString().isEmpty();
      item->setHidden(!isSection && !text.isEmpty() &&
                      !item->text(0).contains(text, Qt::CaseInsensitive) &&
                      !item->text(1).contains(text, Qt::CaseInsensitive));
    }
  }

  TMain* main_;
  QComboBox* preset_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QKeySequenceEdit* key_ = nullptr;
  QPushButton* add_ = nullptr;
  QLabel* problem_ = nullptr;
};

}  // namespace

QWidget* TMain::KeysWindow() const {
  return keysWindow_;
}

void TMain::ShowKeysWindow() {
  // Built at the first call and then kept. Closing the dialog only hides it, so the filter text
  // and the position are there when it is shown again.
  if (!keysWindow_) {
    auto* window = new TKeysWindow(this);
    // Over the window it belongs to.
    QRect r(QPoint(), window->size());
    // With the main window's centre at 600, 400, a 640 x 640 dialog gets its top left corner at
    // 281, 81.
    r.moveCenter(frameGeometry().center());
    window->move(r.topLeft());
    keysWindow_ = window;
  }
  keysWindow_->show();
  // For a window that is already open show does nothing; these two calls bring it to the front and
  // give it the keyboard.
  keysWindow_->raise();
  keysWindow_->activateWindow();
}
