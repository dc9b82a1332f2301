/*
 * Turns one pane's move into a relative step and replays that step on another pane's folder.
 * LinkedStepOf compares the two cleaned paths and records the part entered or the number of levels
 * climbed; LinkedTarget applies that to a folder of its own. Nothing here checks that the target
 * exists.
 */
#include "platform/shell/model/LinkedPaths.h"

#include "platform/shell/core/FileName.h"

namespace {

// `inner` lies below `outer`: the path between them, else empty.
QByteArray Below(const QByteArray& outer, const QByteArray& inner) {
  if (outer == "/") return inner.size() > 1 && inner.startsWith('/') ? inner.mid(1) : QByteArray();
  // The slash test keeps /a/bc from counting as below /a/b.
  if (inner.size() > outer.size() + 1 && inner.startsWith(outer) && inner[outer.size()] == '/')
    return inner.mid(outer.size() + 1);
  return {};
}

}  // namespace

LinkedStep LinkedStepOf(const QByteArray& from, const QByteArray& to) {
  LinkedStep step;
  const QByteArray a = CleanPath(from), b = CleanPath(to);
  if (a.isEmpty() || b.isEmpty() || a == b) return step;
  if (const QByteArray rel = Below(a, b); !rel.isEmpty()) {
    step.kind = LinkedStep::Enter;
    step.rel = rel;
  } else if (const QByteArray up = Below(b, a); !up.isEmpty()) {
    step.kind = LinkedStep::Up;
    // From /x/y/z to /x, up is "y/z": one slash, so two levels.
    step.levels = int(up.count('/')) + 1;
  }
  return step;
}

QByteArray LinkedTarget(const QByteArray& folder, const LinkedStep& step) {
  const QByteArray f = CleanPath(folder);
  if (f.isEmpty()) return {};
  switch (step.kind) {
    case LinkedStep::None:
      return {};
    case LinkedStep::Enter:
      return JoinPath(f, step.rel);
    case LinkedStep::Up: {
      QByteArray p = f;
      for (int i = 0; i < step.levels; ++i) {
        // A climb that reaches the root partway stops there: three levels up from /a give /.
        if (p == "/") return i == 0 ? QByteArray() : p;
        p = ParentPath(p);
        if (p.isEmpty()) p = "/";
      }
      return p;
    }
  }
  return {};
}
