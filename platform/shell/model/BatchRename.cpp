/*
 * Works out the preview of a batch rename from names alone. The constructor and SetRules() both
 * run Update(), which compiles the regular expression, asks NewName() for each new name, then
 * checks the names against each other and against those in the folder. NewName() has a fixed
 * order: find and replace on the stem, the pattern, the case, then the extension. CanApply() and
 * Renames() just read what the last Update() left.
 */
#include "platform/shell/model/BatchRename.h"

#include <QCoreApplication>
#include <QHash>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/Names.h"

namespace {

QString RenameTr(const char* text) {
  return QCoreApplication::translate("BatchRename", text);
}

// The replacement of one match: \N and $N name a group, \\ and $$ stand for
// themselves, anything else is literal.
QString ExpandGroups(const QString& replace, const QRegularExpressionMatch& match) {
  QString out;
  out.reserve(replace.size());
  for (qsizetype i = 0; i < replace.size(); ++i) {
    const QChar c = replace[i];
    if ((c == u'\\' || c == u'$') && i + 1 < replace.size()) {
      const QChar d = replace[i + 1];
      // A group number is one digit, so $12 is group 1 followed by a literal 2. A group the match
      // does not have adds nothing.
      if (d.isDigit()) {
        out += match.captured(d.digitValue());
        ++i;
        continue;
      }
      if (d == c) {
        out += c;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Copies the text between the matches and expands the replacement for each. With “(\d+)” and
// “[$1]”, “IMG_2024” matches from 4 to 8 and gives “IMG_” plus “[2024]”.
QString ReplaceAll(const QString& text, const QRegularExpression& re, const QString& replace) {
  QString out;
  qsizetype at = 0;
  QRegularExpressionMatchIterator it = re.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(at, m.capturedStart() - at);
    out += ExpandGroups(replace, m);
    at = m.capturedEnd();
  }
  out += QStringView(text).mid(at);
  return out;
}

QString Counter(int n, int digits) {
  // The sign is left out of the padding: -7 with 3 digits is “-007”. Widening before qAbs keeps
  // the lowest int in range, and a number longer than `digits` is not cut.
  const QString number = QString::number(qAbs(qint64(n))).rightJustified(qMax(1, digits), u'0');
  return n < 0 ? u'-' + number : number;
}

QString ApplyCase(const QString& text, BatchRenameRules::Case c) {
  switch (c) {
    case BatchRenameRules::Case::Keep:
      return text;
    case BatchRenameRules::Case::Lower:
      return text.toLower();
    case BatchRenameRules::Case::Upper:
      return text.toUpper();
    case BatchRenameRules::Case::Title:
      return BatchRename::TitleCase(text);
  }
  return text;
}

QString ExpandPattern(const QString& pattern, const QString& name, int number,
                      const BatchRenameItem& item, const BatchRenameRules& rules) {
  static const QString kName = QStringLiteral("{name}"), kNumber = QStringLiteral("{n}"),
                       kDate = QStringLiteral("{date}");
  QString out;
  // One pass over the pattern, and inserted text is not scanned again: a file named “a{n}” under
  // “{name}-{n}” with number 7 gives “a{n}-7”.
  for (qsizetype i = 0; i < pattern.size();) {
    const QStringView rest = QStringView(pattern).mid(i);
    if (rest.startsWith(kName)) {
      out += name;
      i += kName.size();
    } else if (rest.startsWith(kNumber)) {
      out += Counter(number, rules.digits);
      i += kNumber.size();
    } else if (rest.startsWith(kDate)) {
      if (item.modified.isValid()) out += item.modified.toString(rules.dateFormat);
      i += kDate.size();
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

}  // namespace

BatchRename::BatchRename(QList<BatchRenameItem> items, QSet<QByteArray> folderNames)
    : items_(std::move(items)), folderNames_(std::move(folderNames)) {
  Update();
}

void BatchRename::SetRules(const BatchRenameRules& rules) {
  rules_ = rules;
  Update();
}

// Swaps one QChar for one, so the length stays. “'tis 2ND o'neil” becomes “'Tis 2nd O'neil”: an
// apostrophe continues a word but does not start one.
QString BatchRename::TitleCase(const QString& text) {
  QString out = text;
  bool inWord = false;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const QChar c = out[i];
    if (c.isLetter()) {
      out[i] = inWord ? c.toLower() : c.toUpper();
      inWord = true;
    } else {
      // "Don't" stays one word; digits join a word ("2nd").
      inWord = c.isDigit() || (inWord && (c == u'\'' || c == u'’'));
    }
  }
  return out;
}

QString BatchRename::NewName(const BatchRenameItem& item, int index, const BatchRenameRules& rules,
                             const QRegularExpression& re) {
  const qsizetype dot = ExtensionOffset(item.name, item.isFolder);
  const QString stem =
      DecodeFileName(dot < 0 ? QByteArrayView(item.name) : QByteArrayView(item.name).first(dot));
  const QString ext =
      dot < 0 ? QString() : DecodeFileName(QByteArrayView(item.name).sliced(dot + 1));

  QString name = stem;
  // QString::replace with an empty search text would insert the replacement around every
  // character.
  if (!rules.find.isEmpty()) {
    if (!rules.regularExpression)
      name.replace(rules.find, rules.replace,
                   rules.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    else if (re.isValid())
      name = ReplaceAll(name, re, rules.replace);
  }
  // The index counts unchanged items too: start 10 and step 5 number the third item 10 + 2 * 5 =
  // 20.
  const int number = rules.start + index * rules.step;
  // The case comes after the pattern, so it also changes the pattern's own words, but not the
  // extension.
  name = ApplyCase(ExpandPattern(rules.pattern, name, number, item, rules), rules.nameCase);

  // Folders have no extension to change.
  if (item.isFolder) return name;
  switch (rules.extension) {
    case BatchRenameRules::Extension::Keep:
      return dot < 0 ? name : name + u'.' + ext;
    case BatchRenameRules::Extension::Lower:
      return dot < 0 ? name : name + u'.' + ext.toLower();
    case BatchRenameRules::Extension::Upper:
      return dot < 0 ? name : name + u'.' + ext.toUpper();
    case BatchRenameRules::Extension::Change: {
      // Unlike the cases above, this also gives an extension to a name without one: “README” with
      // “.txt” becomes “README.txt”.
      QString wanted = rules.newExtension;
      while (wanted.startsWith(u'.')) wanted.remove(0, 1);
      return wanted.isEmpty() ? name : name + u'.' + wanted;
    }
    case BatchRenameRules::Extension::Remove:
      return name;
  }
  return name;
}

void BatchRename::Update() {
  rulesProblem_.clear();
  QRegularExpression re;
  if (rules_.regularExpression && !rules_.find.isEmpty()) {
    re.setPattern(rules_.find);
    if (!rules_.matchCase) re.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
      rulesProblem_ = RenameTr("The regular expression is not valid: %1 (at character %2).")
                          .arg(re.errorString())
                          .arg(re.patternErrorOffset() + 1);
  }

  rows_.clear();
  rows_.reserve(items_.size());
  QSet<QByteArray> kept = folderNames_;  // names that stay where they are
  QHash<QByteArray, int> uses;           // new names of the items that change
  // Two passes, as a name is known to be free only once every item has its new name. Swapping a
  // and b takes both out of `kept` and uses each once, so both stay Ready; if b does not change,
  // it stays in `kept` and a is Taken.
  for (int i = 0; i < int(items_.size()); ++i) {
    BatchRenameRow row;
    row.oldName = items_[i].name;
    row.newName = EncodeFileName(NewName(items_[i], i, rules_, re));
    if (row.newName != row.oldName) {
      row.status = BatchRenameRow::Ready;
      kept.remove(row.oldName);
      ++uses[row.newName];
    }
    rows_.append(std::move(row));
  }

  changed_ = problems_ = 0;
  for (BatchRenameRow& row : rows_) {
    if (row.status == BatchRenameRow::Unchanged) continue;
    ++changed_;
    const QString shown = DecodeFileName(row.newName);
    // The first problem found is the one shown. A duplicate marks all the rows that share the
    // name, not just the later ones.
    if (const QString bad = NameProblem(row.newName); !bad.isEmpty()) {
      row.status = BatchRenameRow::Invalid;
      row.problem = bad;
    } else if (uses.value(row.newName) > 1) {
      row.status = BatchRenameRow::Duplicate;
      row.problem = RenameTr("Another item would be named “%1” too.").arg(shown);
    } else if (kept.contains(row.newName)) {
      row.status = BatchRenameRow::Taken;
      row.problem = RenameTr("An item named “%1” is already there.").arg(shown);
    }
    if (row.status != BatchRenameRow::Ready) ++problems_;
  }
}

bool BatchRename::CanApply() const {
  // The rules are tested apart from the rows: with an invalid expression NewName() skips the
  // replacement, and the pattern alone can still give rows that are Ready.
  return rulesProblem_.isEmpty() && changed_ > 0 && problems_ == 0;
}

QList<std::pair<QByteArray, QByteArray>> BatchRename::Renames(const QByteArray& dir) const {
  QList<std::pair<QByteArray, QByteArray>> renames;
  for (const BatchRenameRow& row : rows_)
    if (row.status == BatchRenameRow::Ready)
      renames.append({JoinPath(dir, row.oldName), row.newName});
  return renames;
}
