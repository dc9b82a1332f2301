/*
 * Lets the user edit the rules of a batch rename and see the resulting names at once. Every
 * field's change signal ends in RulesEdited, which collects the fields through Rules, hands them
 * to the BatchRename object, has the table model reread its rows and sets the summary and the
 * Rename button from the same result. The dialog owns that BatchRename, while the model only
 * borrows a pointer to it. SetRules goes the other way, from rules to fields, and holds
 * RulesEdited back until the last field is filled.
 */
#include "platform/shell/view/BatchRenameDialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"

// The preview's rows, straight from BatchRename's: a view over thousands of
// items asks only for the rows it shows.
class TBatchRenamePreview : public QAbstractTableModel {
 public:
  explicit TBatchRenamePreview(QObject* parent) : QAbstractTableModel(parent) {}

  // The dialog passes the same pointer after each edit, so the pointer itself does not tell that
  // the rows are new; the reset is what makes the table ask for them again.
  void Show(const BatchRename* rename) {
    beginResetModel();
    rename_ = rename;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    // Before the first Show there is no BatchRename and the table is empty. A valid parent has no
    // rows, as nothing nests below a cell.
    return parent.isValid() || !rename_ ? 0 : int(rename_->Rows().size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 3;
  }
  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case 0:
        return tr("Name");
      case 1:
        return tr("New Name");
      default:
        return tr("Problem");
    }
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!rename_ || !index.isValid()) return {};
    const BatchRenameRow& row = rename_->Rows().at(index.row());
    // An unchanged name is no problem; any status besides these two is drawn as one.
    const bool problem =
        row.status != BatchRenameRow::Ready && row.status != BatchRenameRow::Unchanged;
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
        // The tooltip repeats the cell's text, so a name too long for its column can still be read
        // in full.
        if (index.column() == 0) return VisibleName(DecodeFileName(row.oldName));
        if (index.column() == 1) return VisibleName(DecodeFileName(row.newName));
        return row.problem;
      case Qt::ForegroundRole:
        if (problem && index.column() != 0) return QColor(Qt::red).darker(120);
        if (row.status == BatchRenameRow::Unchanged && index.column() == 1) return QColor(Qt::gray);
        return {};
      case Qt::DecorationRole:
        if (problem && index.column() == 1) return QIcon::fromTheme(QStringLiteral("dialog-error"));
        return {};
      case Qt::UserRole:
        return int(row.status);
    }
    return {};
  }

 private:
  const BatchRename* rename_ = nullptr;
};

namespace {

// Suggestions only, as the box is editable; the first is the format the dialog starts with.
const char* const kDateFormats[] = {"yyyy-MM-dd", "yyyy-MM-dd hh.mm.ss", "yyyyMMdd", "dd.MM.yyyy",
                                    "MMMM yyyy"};

}  // namespace

// The order matters: rename_ is made before the title counts its rows, and the signals are
// connected only after the fields exist and hold their defaults, since RulesEdited reads every one
// of them and their pointers have no value until set here.
TBatchRenameDialog::TBatchRenameDialog(QList<BatchRenameItem> items, QSet<QByteArray> folderNames,
                                       QWidget* parent)
    : QDialog(parent),
      rename_(std::make_unique<BatchRename>(std::move(items), std::move(folderNames))) {
  setObjectName(QStringLiteral("BatchRenameDialog"));
  setWindowTitle(tr("Rename %n Items", nullptr, int(rename_->Rows().size())));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  const auto named = [](QWidget* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
  };

  find_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "Find"));
  replace_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "Replace"));
  regex_ = static_cast<QCheckBox*>(named(new QCheckBox(tr("Regular e&xpression"), this), "Regex"));
  regex_->setToolTip(tr("\\1 … \\9 in the replacement stand for the expression's groups."));
  matchCase_ = static_cast<QCheckBox*>(named(new QCheckBox(tr("Match c&ase"), this), "MatchCase"));
  matchCase_->setChecked(true);
  auto* findRow = new QHBoxLayout;
  findRow->addWidget(find_, 1);
  findRow->addWidget(regex_);
  findRow->addWidget(matchCase_);
  // A row of several fields names its first, so that its key reaches it.
  const auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  form->addRow(label(tr("&Find:"), find_), findRow);
  form->addRow(tr("Replace &with:"), replace_);

  pattern_ =
      static_cast<QLineEdit*>(named(new QLineEdit(QStringLiteral("{name}"), this), "Pattern"));
  pattern_->setToolTip(
      tr("{name}: the name after the replacement, {n}: the counter, {date}: the date modified"));
  form->addRow(tr("New &name:"), pattern_);
  auto* hint = new QLabel(tr("{name} the name, {n} the counter, {date} the date modified"), this);
  hint->setEnabled(false);
  form->addRow(QString(), hint);

  start_ = static_cast<QSpinBox*>(named(new QSpinBox(this), "Start"));
  start_->setRange(-999999, 999999);
  start_->setValue(1);
  step_ = static_cast<QSpinBox*>(named(new QSpinBox(this), "Step"));
  step_->setRange(-9999, 9999);
  step_->setValue(1);
  digits_ = static_cast<QSpinBox*>(named(new QSpinBox(this), "Digits"));
  // A new spin box stands at 0, so this range lifts it to 1, the starting number of digits.
  digits_->setRange(1, 12);
  auto* counter = new QHBoxLayout;
  counter->addWidget(new QLabel(tr("start"), this));
  counter->addWidget(start_);
  counter->addWidget(new QLabel(tr("step"), this));
  counter->addWidget(step_);
  counter->addWidget(new QLabel(tr("digits"), this));
  counter->addWidget(digits_);
  counter->addStretch();
  form->addRow(tr("Counter {n}:"), counter);

  dateFormat_ = static_cast<QComboBox*>(named(new QComboBox(this), "DateFormat"));
  dateFormat_->setEditable(true);
  for (const char* f : kDateFormats) dateFormat_->addItem(QString::fromLatin1(f));
  form->addRow(tr("&Date {date}:"), dateFormat_);

  case_ = static_cast<QComboBox*>(named(new QComboBox(this), "Case"));
  // Rules casts the chosen index to BatchRenameRules::Case, so the entries must stay in that
  // enum's order; "lower case", for example, is passed on as 1.
  case_->addItems({tr("As it is"), tr("lower case"), tr("UPPER CASE"), tr("Title Case")});
  form->addRow(tr("&Case:"), case_);

  extension_ = static_cast<QComboBox*>(named(new QComboBox(this), "Extension"));
  // Ordered like BatchRenameRules::Extension, for the same kind of cast: "Change to" has index 3,
  // which must be the value of Extension::Change for the field beside it to be enabled.
  extension_->addItems(
      {tr("Keep"), tr("lower case"), tr("UPPER CASE"), tr("Change to"), tr("Remove")});
  newExtension_ = static_cast<QLineEdit*>(named(new QLineEdit(this), "NewExtension"));
  newExtension_->setEnabled(false);
  auto* ext = new QHBoxLayout;
  ext->addWidget(extension_);
  ext->addWidget(newExtension_, 1);
  form->addRow(label(tr("&Extension:"), extension_), ext);

  preview_ = new TBatchRenamePreview(this);
  table_ = static_cast<QTableView*>(named(new QTableView(this), "Preview"));
  table_->setModel(preview_);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setShowGrid(false);
  table_->setWordWrap(false);
  layout->addWidget(table_, 1);

  summary_ = static_cast<QLabel*>(named(new QLabel(this), "Summary"));
  summary_->setWordWrap(true);
  layout->addWidget(summary_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  apply_ = buttons->addButton(tr("&Rename"), QDialogButtonBox::AcceptRole);
  apply_->setObjectName(QStringLiteral("RenameButton"));
  apply_->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // Asked again although the button is disabled when this is false, so that the dialog is not
    // accepted here while something stands in the way.
    if (rename_->CanApply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  for (QLineEdit* e : {find_, replace_, pattern_, newExtension_})
    connect(e, &QLineEdit::textChanged, this, &TBatchRenameDialog::RulesEdited);
  for (QCheckBox* c : {regex_, matchCase_})
    connect(c, &QCheckBox::toggled, this, &TBatchRenameDialog::RulesEdited);
  for (QSpinBox* s : {start_, step_, digits_})
    connect(s, &QSpinBox::valueChanged, this, &TBatchRenameDialog::RulesEdited);
  for (QComboBox* c : {case_, extension_})
    connect(c, &QComboBox::currentIndexChanged, this, &TBatchRenameDialog::RulesEdited);
  // The format may be typed as well as picked, and typing changes the text without changing the
  // index.
  connect(dateFormat_, &QComboBox::currentTextChanged, this, &TBatchRenameDialog::RulesEdited);

  resize(720, 520);
  // The defaults were set before the signals were connected, so this first run is what fills the
  // preview, the summary and the button's state.
  RulesEdited();
  // The names side by side, each as wide as a long name; the problem gets the rest.
  const int nameWidth = fontMetrics().horizontalAdvance(QString(32, u'n'));
  table_->setColumnWidth(0, nameWidth);
  table_->setColumnWidth(1, nameWidth);
  pattern_->setFocus();
  pattern_->selectAll();
}

TBatchRenameDialog::~TBatchRenameDialog() = default;

BatchRenameRules TBatchRenameDialog::Rules() const {
  BatchRenameRules r;
  r.find = find_->text();
  r.replace = replace_->text();
  r.regularExpression = regex_->isChecked();
  r.matchCase = matchCase_->isChecked();
  r.pattern = pattern_->text();
  r.start = start_->value();
  r.step = step_->value();
  r.digits = digits_->value();
  r.dateFormat = dateFormat_->currentText();
  r.nameCase = BatchRenameRules::Case(case_->currentIndex());
  r.extension = BatchRenameRules::Extension(extension_->currentIndex());
  r.newExtension = newExtension_->text();
  return r;
}

// Each setter may emit its change signal; without filling_ the names would be worked out again
// from half-filled rules at each of them. The single run at the end comes even when no field
// changed.
void TBatchRenameDialog::SetRules(const BatchRenameRules& r) {
  filling_ = true;
  find_->setText(r.find);
  replace_->setText(r.replace);
  regex_->setChecked(r.regularExpression);
  matchCase_->setChecked(r.matchCase);
  pattern_->setText(r.pattern);
  start_->setValue(r.start);
  step_->setValue(r.step);
  // A spin box clamps to its range, so 20 digits become 12 here and Rules then returns 12, not 20.
  digits_->setValue(r.digits);
  dateFormat_->setCurrentText(r.dateFormat);
  case_->setCurrentIndex(int(r.nameCase));
  extension_->setCurrentIndex(int(r.extension));
  newExtension_->setText(r.newExtension);
  filling_ = false;
  RulesEdited();
}

void TBatchRenameDialog::RulesEdited() {
  if (filling_) return;
  const BatchRenameRules rules = Rules();
  newExtension_->setEnabled(rules.extension == BatchRenameRules::Extension::Change);
  // Must precede the calls below: the preview, the counts and CanApply are all read from rename_
  // and have to reflect the new rules.
  rename_->SetRules(rules);
  preview_->Show(rename_.get());
  const int total = int(rename_->Rows().size());
  // The first case that holds wins: a fault in the rules themselves hides the counts, then come
  // unusable names, then no change at all. Note the two totals: with 10 items, 4 new names and 1
  // of them unusable, it says "1 of 4 new names cannot be used"; once that is solved, "4 of 10
  // names change."
  QString text;
  if (!rename_->RulesProblem().isEmpty())
    text = rename_->RulesProblem();
  else if (rename_->ProblemCount() > 0)
    text = tr("%1 of %2 new names cannot be used: see the Problem column.")
               .arg(rename_->ProblemCount())
               .arg(rename_->ChangedCount());
  else if (rename_->ChangedCount() == 0)
    text = tr("No name changes.");
  else
    text = tr("%1 of %2 names change.").arg(rename_->ChangedCount()).arg(total);
  summary_->setText(text);
  apply_->setEnabled(rename_->CanApply());
}
