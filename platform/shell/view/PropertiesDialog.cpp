/*
 * Fills a window with what the caller already knows about the items, then has one worker look at
 * the disk for the rest. The worker posts back through channel_: OnFacts fills the dates, owner,
 * group, mode and link target of a single item, and OnTotal shows the size, first as it grows and
 * then for good. Both can call FitContents to let the window grow with the texts. The worker
 * shares only the channel and the cancel flag with the dialog, and the destructor sets the flag
 * and closes the channel.
 */
#include "platform/shell/view/PropertiesDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <cstring>
#include <functional>

#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"
#include "platform/shell/model/ItemFacts.h"

namespace {

// How often a growing folder total is shown.
constexpr qint64 kTotalIntervalMs = 150;

QString Count(qint64 n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(QLocale().toString(n),
                                     QString::fromLatin1(n == 1 ? one : many));
}

// Below 1024 the plain count is enough; from there on the exact bytes follow in brackets: 1536
// gives "1.5 kB (1,536 bytes)" in an English locale.
QString SizeText(qint64 bytes) {
  const QLocale locale;
  if (bytes < 1024) return Count(bytes, "byte", "bytes");
  return QObject::tr("%1 (%2 bytes)")
      .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat),
           locale.toString(bytes));
}

QString DateText(qint64 seconds) {
  const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
  const QLocale locale;
  return locale.toString(when.date(), QLocale::LongFormat) + QStringLiteral(", ") +
         locale.toString(when.time(), QLocale::ShortFormat);
}

// Walks the nine permission bits from 0400 down to 0001, so 0755 gives "rwxr-xr-x (0755)". The
// number also keeps the setuid, setgid and sticky bits, which the letters leave out: 04755 ends in
// "(4755)".
QString ModeText(quint32 mode) {
  QString s;
  const char* letters = "rwxrwxrwx";
  for (int i = 0; i < 9; ++i) s += (mode & (0400u >> i)) ? QChar(letters[i]) : QChar(u'-');
  return QStringLiteral("%1 (%2)").arg(s).arg(mode & 07777, 4, 8, QChar(u'0'));
}

}  // namespace

TPropertiesDialog::TPropertiesDialog(const QList<TPropertiesItem>& items, QWidget* parent)
    : QDialog(parent), items_(items), channel_(MakeChannel(this)), cancel_(NewCancelFlag()) {
  setObjectName(QStringLiteral("PropertiesDialog"));
  const bool one = items_.size() == 1;
  // The list must hold at least one item: first() has no answer for an empty one.
  const TPropertiesItem& first = items_.first();
  setWindowTitle(one ? tr("Properties of “%1”").arg(VisibleName(first.name))
                     : tr("Properties of %1 items").arg(items_.size()));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // The form has to stay the first entry of the layout: AddField, FitContents and OnFacts reach it
  // as itemAt(0).
  layout->addLayout(form);
  setLayout(layout);
  AddField(tr("Name:"), QStringLiteral("Name"))
      ->setText(one ? VisibleName(first.name) : tr("%1 items").arg(items_.size()));
  QString type = first.typeName;
  for (const TPropertiesItem& i : items_)
    if (i.typeName != type) type = tr("Several types");
  AddField(tr("Type:"), QStringLiteral("Type"))->setText(type);
  QByteArray location = ParentPath(first.rawPath);
  // Items from different folders have no common place, so the field stays blank.
  for (const TPropertiesItem& i : items_)
    if (ParentPath(i.rawPath) != location) location.clear();
  AddField(tr("Location:"), QStringLiteral("Location"))
      ->setText(VisibleName(DecodeFileName(location)));
  size_ = AddField(tr("Size:"), QStringLiteral("Size"));
  bool anyFolder = false;
  for (const TPropertiesItem& i : items_) anyFolder = anyFolder || i.isFolder;
  // Null for a single file; OnTotal tests for it.
  if (anyFolder || !one) contains_ = AddField(tr("Contains:"), QStringLiteral("Contains"));
  // These labels stay null for several items. OnFacts uses them unchecked, so the worker must post
  // facts only when there is one item.
  if (one) {
    linkTarget_ = AddField(tr("Link to:"), QStringLiteral("LinkTarget"));
    modified_ = AddField(tr("Modified:"), QStringLiteral("Modified"));
    accessed_ = AddField(tr("Accessed:"), QStringLiteral("Accessed"));
    owner_ = AddField(tr("Owner:"), QStringLiteral("Owner"));
    group_ = AddField(tr("Group:"), QStringLiteral("Group"));
    permissions_ = AddField(tr("Permissions:"), QStringLiteral("Permissions"));
    form->labelForField(linkTarget_)->hide();
    linkTarget_->hide();
  }
  size_->setText(tr("Calculating…"));
  setMinimumWidth(fontMetrics().averageCharWidth() * 48);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(buttons);

  // Nothing on the disk is looked at here: a dead mount must not freeze
  // the window. One job: the first item's facts, then the total.
  QList<QByteArray> paths;
  for (const TPropertiesItem& i : items_) paths.append(i.rawPath);
  StartWorker([paths, one, channel = channel_, cancel = cancel_] {
    if (one) channel->PostTo(&TPropertiesDialog::OnFacts, ReadItemFacts(paths.first()));
    QElapsedTimer clock;
    clock.start();
    const TPropertiesTotal total =
        MeasureItems(paths, !one, *cancel, [&](const TPropertiesTotal& sofar) {
          // Nothing is posted in the first 150 ms, nor more often than that later. Items measured
          // sooner are shown by the final post alone, which passes by this clock.
          if (clock.elapsed() < kTotalIntervalMs) return;
          clock.restart();
          channel->PostTo(&TPropertiesDialog::OnTotal, sofar);
        });
    if (total.done) channel->PostTo(&TPropertiesDialog::OnTotal, total);
  });
}

TPropertiesDialog::~TPropertiesDialog() {
  // Set first, so that the worker can give up instead of measuring on for a window that is gone.
  cancel_->store(true);
  channel_->Close();
}

QLabel* TPropertiesDialog::AddField(const QString& caption, const QString& objectName) {
  auto* value = new QLabel(this);
  value->setObjectName(objectName);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // One line each, so that the window grows to fit; only a long place wraps.
  value->setWordWrap(objectName == QLatin1String("Location") ||
                     objectName == QLatin1String("LinkTarget"));
  static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->addRow(caption, value);
  return value;
}

void TPropertiesDialog::FitContents() {
  // The form keeps its own cache of sizes: drop it, or the window keeps
  // the size it had while the fields were empty.
  layout()->itemAt(0)->layout()->invalidate();
  layout()->invalidate();
  adjustSize();
}

QString TPropertiesDialog::FieldText(const QString& field) const {
  const auto* label = findChild<QLabel*>(field);
  return label ? label->text() : QString();
}

void TPropertiesDialog::OnFacts(TPropertiesFacts facts) {
  // The message takes the size field; dates, owner, group and permissions stay blank.
  if (facts.error != 0) {
    size_->setText(tr("The item can no longer be read: %1")
                       .arg(QString::fromLocal8Bit(std::strerror(facts.error))));
    return;
  }
  modified_->setText(DateText(facts.modified));
  accessed_->setText(DateText(facts.accessed));
  owner_->setText(facts.owner);
  group_->setText(facts.group);
  permissions_->setText(ModeText(facts.mode));
  if (!facts.linkTarget.isEmpty()) {
    linkTarget_->setText(VisibleName(DecodeFileName(facts.linkTarget)));
    linkTarget_->show();
    static_cast<QFormLayout*>(layout()->itemAt(0)->layout())->labelForField(linkTarget_)->show();
  }
  FitContents();
}

void TPropertiesDialog::OnTotal(TPropertiesTotal total) {
  QString size = SizeText(total.bytes);
  if (!total.done) size = tr("%1 so far…").arg(size);
  size_->setText(size);
  if (contains_) {
    QString text = Count(total.files, "file", "files") + QStringLiteral(", ") +
                   Count(total.folders, "folder", "folders");
    if (total.unreadable > 0)
      text += tr(" (%1 could not be read)").arg(Count(total.unreadable, "folder", "folders"));
    contains_->setText(text);
  }
  // Refits only when the new size text is wider than its label, so the window does not change at
  // each step of a growing total.
  if (size_->sizeHint().width() > size_->width()) FitContents();
  if (total.done) {
    // Set before the signal, so a slot that asks TotalDone() gets true.
    totalDone_ = true;
    emit totalFinished();
  }
}
