// Many renames as one operation. Nothing is replaced: every rename refuses
// an existing name (FileSystem::Rename with noReplace), and a name another
// item of the batch still holds is taken only once that item has moved on.
//
// The renames form chains and cycles, since no two items take one name: in
// a chain (a -> b, b -> c) the last rename runs first (b -> c, then a -> b);
// in a cycle (a -> b, b -> a) one item waits under a hidden temporary name
// in its folder while the others move round. A failure in a chain stops the
// items before it at their old names; a failure in a cycle moves what moved
// of it back and the waiting item to its old name again. So every item ends
// under its old or its new name, and the result says which.
#include <sys/stat.h>

#include <QHash>
#include <QRandomGenerator>
#include <cerrno>
#include <vector>

#include "platform/shell/core/FileName.h"
#include "platform/shell/fileops/FileOpSteps.h"

namespace {

// The pattern CopyEngine::IsTemporaryName knows: whatever hides or cleans up
// the engine's temporaries treats an item waiting here the same way.
constexpr QByteArrayView kWaitPrefix = ".hexapane-";
constexpr QByteArrayView kWaitSuffix = ".part";
constexpr int kWaitNameTries = 100;

QString BatchItemName(const QByteArray& path) {
  return DecodeFileName(BaseName(path));
}

// Errors that trying again cannot mend.
bool Final(int err) {
  switch (-err) {
    case EEXIST:
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
    case EXDEV:
      return true;
  }
  return false;
}

class BatchRenamer {
 public:
  BatchRenamer(FileOpContext& ctx, const FileOpRequest& request)
      : ctx_(ctx), fs_(ctx.Fs()), request_(request) {}

  void Run() {
    if (!Check()) return;
    ctx_.Progress().SetTotals(qint64(items_.size()), 0);
    for (const Group& group : Groups()) {
      if (ctx_.Stop()) return;
      if (group.cycle)
        RunCycle(group.order);
      else
        RunChain(group.order);
      if (ctx_.Result().cancelled) return;
    }
  }

 private:
  struct Item {
    QByteArray from, to;
  };
  // Items in the order they run. A chain runs from its free end; a cycle
  // starts with the item that waits.
  struct Group {
    bool cycle = false;
    std::vector<int> order;
  };

  FileOpResult& Result() { return ctx_.Result(); }
  // How a refusal begins: an undo or redo says what it is.
  QString Nothing() const {
    switch (request_.origin) {
      case FileOpOrigin::Undo:
        return QStringLiteral("Nothing was undone");
      case FileOpOrigin::Redo:
        return QStringLiteral("Nothing was redone");
      case FileOpOrigin::User:
        break;
    }
    return QStringLiteral("Nothing was renamed");
  }

  // Refuses the whole batch, before anything happens, when it cannot be
  // done as asked: a name that cannot be, two items of one new name, an
  // item gone, a new name taken by an item that keeps it.
  bool Check() {
    const QList<QByteArray>& sources = request_.sources;
    if (sources.size() != request_.newNames.size()) {
      Result().refused = Nothing() + QStringLiteral(": the names do not match the items.");
      return false;
    }
    QHash<QByteArray, int> fromIndex, toIndex;
    for (qsizetype i = 0; i < sources.size(); ++i) {
      const QByteArray& from = sources[i];
      const QByteArray& name = request_.newNames[i];
      if (const QString bad = NameProblem(name); !bad.isEmpty()) {
        Result().refused = Nothing() + QStringLiteral(": “%1” cannot be named “%2”. %3")
                                           .arg(BatchItemName(from), DecodeFileName(name), bad);
        return false;
      }
      const QByteArray to = JoinPath(ParentPath(from), name);
      if (to == from) continue;
      if (fromIndex.contains(from)) {
        Result().refused =
            Nothing() + QStringLiteral(": “%1” is in the list twice.").arg(BatchItemName(from));
        return false;
      }
      if (toIndex.contains(to)) {
        Result().refused =
            Nothing() +
            QStringLiteral(": two items would be named “%1”.").arg(DecodeFileName(name));
        return false;
      }
      fromIndex.insert(from, int(items_.size()));
      toIndex.insert(to, int(items_.size()));
      items_.push_back({from, to});
    }
    for (const Item& item : items_) {
      struct stat st;
      if (const int r = fs_.Lstat(item.from, &st); r != 0) {
        Result().refused =
            r == -ENOENT
                ? Nothing() +
                      QStringLiteral(": “%1” no longer exists.").arg(BatchItemName(item.from))
                : Nothing() +
                      QStringLiteral(": “%1”: %2").arg(BatchItemName(item.from), ErrorText(r));
        return false;
      }
      if (fromIndex.contains(item.to)) continue;  // freed by the batch itself
      struct stat taken;
      if (fs_.Lstat(item.to, &taken) == 0 && !SameItem(st, taken)) {
        Result().refused =
            Nothing() +
            QStringLiteral(": an item named “%1” already exists.").arg(BatchItemName(item.to));
        return false;
      }
    }
    // next_[i]: the item whose old name item i takes (-1: a free name).
    next_.assign(items_.size(), -1);
    prev_.assign(items_.size(), -1);
    for (size_t i = 0; i < items_.size(); ++i) {
      const auto it = fromIndex.constFind(items_[i].to);
      if (it == fromIndex.constEnd()) continue;
      next_[i] = it.value();
      prev_[size_t(it.value())] = int(i);
    }
    return true;
  }

  static bool SameItem(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }

  std::vector<Group> Groups() const {
    std::vector<Group> groups;
    std::vector<bool> seen(items_.size(), false);
    // Chains, from the item that takes a free name back to the first.
    for (size_t end = 0; end < items_.size(); ++end) {
      if (next_[end] != -1) continue;
      Group g;
      for (int i = int(end); i != -1; i = prev_[size_t(i)]) {
        g.order.push_back(i);
        seen[size_t(i)] = true;
      }
      groups.push_back(std::move(g));
    }
    // What is left goes round in cycles: the first waits, then the item
    // that takes its name moves, then the one that takes that one's ...
    for (size_t start = 0; start < items_.size(); ++start) {
      if (seen[start]) continue;
      Group g;
      g.cycle = true;
      g.order.push_back(int(start));
      seen[start] = true;
      for (int i = prev_[start]; i != int(start); i = prev_[size_t(i)]) {
        g.order.push_back(i);
        seen[size_t(i)] = true;
      }
      groups.push_back(std::move(g));
    }
    return groups;
  }

  // One rename, never over another item; asks on errors that trying again
  // may mend. 0, or -errno when it did not happen (the error is recorded,
  // or the result marked cancelled).
  int Rename(const QByteArray& from, const QByteArray& to, const QByteArray& shownFrom) {
    ctx_.Progress().SetCurrent(shownFrom);
    for (;;) {
      int r = fs_.Rename(from, to, true);
      if (r == -EEXIST) {
        // A change of case only, where the file system ignores case: the
        // "existing" item is the item itself.
        struct stat a {
        }, b{};
        if (fs_.Lstat(from, &a) == 0 && fs_.Lstat(to, &b) == 0 && SameItem(a, b))
          r = fs_.Rename(from, to, false);
      }
      if (r == 0) return 0;
      if (Final(r)) {
        Result().errors.append(
            r == -EEXIST
                ? QStringLiteral("“%1” was not renamed: an item named “%2” already exists.")
                      .arg(BatchItemName(shownFrom), BatchItemName(to))
                : QStringLiteral("“%1” could not be renamed to “%2”: %3")
                      .arg(BatchItemName(shownFrom), BatchItemName(to), ErrorText(r)));
        return r;
      }
      if (ctx_.AskError(QStringLiteral("rename"), shownFrom, r, to) != FileOpAnswer::Retry)
        return r;
    }
  }

  void Done(const Item& item) {
    ctx_.Progress().Changed(item.from);
    ctx_.Progress().Changed(item.to);
    Result().moved.append({item.from, item.to});
    ctx_.Progress().AddFile();
  }

  void KeptName(int i, int because) {
    Result().errors.append(
        QStringLiteral("“%1” was not renamed: “%2” kept the name it was to take.")
            .arg(BatchItemName(items_[size_t(i)].from),
                 BatchItemName(items_[size_t(because)].from)));
  }

  void RunChain(const std::vector<int>& order) {
    for (size_t k = 0; k < order.size(); ++k) {
      const Item& item = items_[size_t(order[k])];
      if (Rename(item.from, item.to, item.from) == 0) {
        Done(item);
        continue;
      }
      // The items before it wanted the name it keeps: they keep theirs.
      if (!Result().cancelled)
        for (size_t j = k + 1; j < order.size(); ++j) KeptName(order[j], order[j - 1]);
      return;
    }
  }

  // The first item steps aside under a hidden name, the others move round,
  // then the first takes its new name.
  void RunCycle(const std::vector<int>& order) {
    const Item& first = items_[size_t(order.front())];
    QByteArray waiting;
    if (!StepAside(first.from, &waiting)) {
      if (!Result().cancelled)
        for (size_t j = 1; j < order.size(); ++j) KeptName(order[j], order[j - 1]);
      return;
    }
    std::vector<int> moved;
    size_t k = 1;
    for (; k < order.size(); ++k) {
      const Item& item = items_[size_t(order[k])];
      if (Rename(item.from, item.to, item.from) != 0) break;
      moved.push_back(order[k]);
    }
    if (k == order.size() && Rename(waiting, first.to, first.from) == 0) {
      for (const int i : moved) Done(items_[size_t(i)]);
      Done(first);
      return;
    }
    const auto notTraded = [&](int i) {
      Result().errors.append(
          QStringLiteral("“%1” was not renamed: the names it was to trade could not all change.")
              .arg(BatchItemName(items_[size_t(i)].from)));
    };
    for (size_t j = k + 1; j < order.size(); ++j) notTraded(order[j]);
    // Back as they were, the last moved first: each frees the name the one
    // before it had. One that cannot move back keeps its new name, and so
    // do those before it.
    size_t kept = moved.size();
    while (kept > 0) {
      const Item& item = items_[size_t(moved[kept - 1])];
      if (fs_.Rename(item.to, item.from, true) != 0) break;
      --kept;
    }
    for (size_t j = 0; j < kept; ++j) Done(items_[size_t(moved[j])]);
    for (size_t j = kept; j < moved.size(); ++j) notTraded(moved[j]);
    if (fs_.Rename(waiting, first.from, true) == 0) {
      if (k < order.size()) notTraded(order.front());  // else its own error says it
      return;
    }
    // Its old name is held by an item that could not move back: its new
    // name may be free.
    if (fs_.Rename(waiting, first.to, true) == 0) {
      Done(first);
      return;
    }
    Result().errors.append(
        QStringLiteral("“%1” could not be given its name back and is now the hidden item “%2”.")
            .arg(BatchItemName(first.from), BatchItemName(waiting)));
  }

  bool StepAside(const QByteArray& from, QByteArray* waiting) {
    const QByteArray dir = ParentPath(from);
    for (int n = 0; n < kWaitNameTries; ++n) {
      *waiting =
          JoinPath(dir, kWaitPrefix.toByteArray() +
                            QByteArray::number(QRandomGenerator::global()->generate64(), 36) +
                            kWaitSuffix.toByteArray());
      const int r = Rename(from, *waiting, from);
      if (r == 0) return true;
      if (r != -EEXIST) return false;
      Result().errors.removeLast();  // a name taken by chance: try another
    }
    return false;
  }

  FileOpContext& ctx_;
  FileSystem& fs_;
  const FileOpRequest& request_;
  std::vector<Item> items_;
  std::vector<int> next_, prev_;
};

}  // namespace

void RunBatchRename(FileOpContext& ctx, const FileOpRequest& request) {
  BatchRenamer(ctx, request).Run();
}
