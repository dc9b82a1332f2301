#pragma once
// BatchRename: the rules that turn the names of many items into new names
// (find and replace, a pattern with a counter and the date, case, the
// extension), and what stands in the way before anything is renamed: a
// name that cannot be (NameProblem), two items given one name, a name
// taken by an item that keeps it. The preview is made from the names,
// types and dates the pane shows; nothing here touches the disk. The
// renaming itself is one file operation (FileOperations::BatchRename).
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <utility>

struct BatchRenameItem {
  QByteArray name;  // raw bytes
  bool isFolder = false;
  QDateTime modified;
};

struct BatchRenameRules {
  enum class Case { Keep, Lower, Upper, Title };
  enum class Extension { Keep, Lower, Upper, Change, Remove };

  // Replaced in the name without its extension, every occurrence. As a
  // regular expression, \1 … \9 (or $1 … $9) in `replace` stand for its
  // groups and \0 (or $0) for the whole match.
  QString find;
  QString replace;
  bool regularExpression = false;
  bool matchCase = true;
  // The new name without its extension. {name} is the name after the
  // replacement, {n} the counter, {date} the item's modification date;
  // anything else stays as written ("Holiday {n}").
  QString pattern = QStringLiteral("{name}");
  int start = 1;
  int step = 1;
  int digits = 1;  // the counter is padded with zeros to this many digits
  QString dateFormat = QStringLiteral("yyyy-MM-dd");
  Case nameCase = Case::Keep;
  Extension extension = Extension::Keep;
  QString newExtension;  // Change: without the dot; empty removes it
};

struct BatchRenameRow {
  enum Status {
    Unchanged,  // the new name is the old one
    Ready,
    Invalid,    // cannot be a name
    Duplicate,  // another item of the batch gets the same name
    Taken       // an item that keeps its name has it
  };
  QByteArray oldName, newName;  // raw bytes
  Status status = Unchanged;
  QString problem;  // what stands in the way, in a sentence
};

class BatchRename {
 public:
  // The items in the order they are numbered; `folderNames` are the names
  // of every item in their folder (the renamed ones too).
  BatchRename(QList<BatchRenameItem> items, QSet<QByteArray> folderNames);

  void SetRules(const BatchRenameRules& rules);
  const BatchRenameRules& Rules() const { return rules_; }

  // The preview, a row per item in order.
  const QList<BatchRenameRow>& Rows() const { return rows_; }
  // What is wrong with the rules themselves (a regular expression that is
  // not one); empty when nothing.
  QString RulesProblem() const { return rulesProblem_; }
  int ChangedCount() const { return changed_; }
  int ProblemCount() const { return problems_; }
  // Something changes, and nothing stands in the way.
  bool CanApply() const;
  // The renames to make: each changed item's path in `dir` and its new name.
  QList<std::pair<QByteArray, QByteArray>> Renames(const QByteArray& dir) const;

  // The new name of one item, the `index`th of the batch, by `rules`
  // (`re`: the compiled `rules.find` when it is a regular expression).
  static QString NewName(const BatchRenameItem& item, int index, const BatchRenameRules& rules,
                         const QRegularExpression& re);
  // `text` with the words' first letters capitals and the rest small.
  static QString TitleCase(const QString& text);

 private:
  void Update();

  QList<BatchRenameItem> items_;
  QSet<QByteArray> folderNames_;
  BatchRenameRules rules_;
  QList<BatchRenameRow> rows_;
  QString rulesProblem_;
  int changed_ = 0;
  int problems_ = 0;
};
