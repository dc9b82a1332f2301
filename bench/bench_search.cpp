// The tree search against the usual tools in the same run, on the same
// warm tree: names under a tree of 1,000,000 entries against `find -iname`
// and `fd` (Debian's fd-find, `fdfind`), goals ours/theirs <= 1.0 and
// <= 1.5; contents of cached files against `grep -rli`, with the bytes a
// second read (the page cache's floor). Each figure is the best of
// HEXAPANE_BENCH_RUNS rounds (3). HEXAPANE_BENCH_ENTRIES sets the tree's
// size.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/model/TreeSearch.h"

namespace {

void Bench(const char* name, double value, const char* unit) {
  std::printf("BENCH %s %.1f %s\n", name, value, unit);
  std::fflush(stdout);
}
// A divisor of zero or less, such as the -1 RunTool gives for a program that did not start, prints
// as 0.00 instead of a negative or infinite ratio.
void Ratio(const char* name, double ours, double theirs) {
  std::printf("RATIO %s %.2f\n", name, theirs > 0 ? ours / theirs : 0.0);
  std::fflush(stdout);
}

// `entries` entries: folders of 500 files under 40 top folders, names of
// a few kinds.
void MakeTree(const QByteArray& root, qint64 entries) {
  const char* exts[] = {"txt", "jpg", "pdf", "cpp", "h", "png", "md", "odt"};
  const qint64 perFolder = 500;
  // A folder counts as its 500 files plus itself: 1,000,000 / 501 gives 1,996 folders, which is
  // 999,996 entries, and the 40 top folders come on top. However small the request, one full
  // folder is made.
  const qint64 folders = std::max<qint64>(1, entries / (perFolder + 1));
  for (qint64 d = 0; d < folders; ++d) {
    // From the 41st folder on the top folder is there already (d = 40 is top0 again); mkdir then
    // fails and its result is ignored.
    const QByteArray top = root + "/top" + QByteArray::number(d % 40);
    ::mkdir(top.constData(), 0755);
    const QByteArray dir = top + "/folder" + QByteArray::number(d);
    ::mkdir(dir.constData(), 0755);
    for (qint64 i = 0; i < perFolder; ++i) {
      const QByteArray path =
          dir + "/item" + QByteArray::number(i) + "_" + QByteArray::number(d) + "." + exts[i % 8];
      const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
}

// Files of text, one in a hundred holding the word.
qint64 MakeTextTree(const QByteArray& root, int files, int bytesEach) {
  QByteArray line = "the quick brown fox jumps over the lazy dog 0123456789\n";
  QByteArray body;
  while (body.size() < bytesEach) body += line;
  // The loop above overshoots by part of a line; the cut makes each file exactly `bytesEach` long.
  body.truncate(bytesEach);
  qint64 total = 0;
  for (int i = 0; i < files; ++i) {
    const QByteArray dir = root + "/d" + QByteArray::number(i % 50);
    ::mkdir(dir.constData(), 0755);
    QByteArray data = body;
    // Six bytes replace six, so the size stays the same. The mixed case means only a search that
    // ignores case finds the word, and its place in the middle means half the file comes before
    // it. Of 4,000 files, 40 hold it (7, 107, ... 3907).
    if (i % 100 == 7) data.replace(bytesEach / 2, 6, "NeEdLe");
    const QByteArray path = dir + "/f" + QByteArray::number(i) + ".txt";
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) continue;
    total += ::write(fd, data.constData(), size_t(data.size()));
    ::close(fd);
  }
  return total;
}

// Milliseconds of one run of a program, and the lines it printed.
double RunTool(const QString& program, const QStringList& args, qint64* lines) {
  // The clock covers starting the process and taking in its output, as a user of the tool would
  // wait for both. If the program does not start, -1 comes back and `*lines` keeps its old value.
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  // QProcess reads the output as it comes while it waits.
  p.waitForFinished(-1);
  // One line is one hit: find, fd and grep -l each print a path per line.
  const qint64 count = p.readAllStandardOutput().count('\n');
  const double ms = double(t.nsecsElapsed()) / 1e6;
  if (lines) *lines = count;
  return ms;
}

double RunOurs(const QByteArray& root, const SearchCriteria& c, qint64* found) {
  std::atomic<bool> cancel{false};
  std::atomic<qint64> hits{0};
  QElapsedTimer t;
  t.start();
  // `cancel` stays false, so the walk runs to its end. The callback keeps only the number of hits.
  // The counter lives on this stack and is read right after the call, so SearchTree must have made
  // its last callback by the time it returns.
  SearchTree(root, c, BackgroundThreadBudget(), cancel,
             [&](std::vector<SearchHit>&& h) { hits += qint64(h.size()); });
  const double ms = double(t.nsecsElapsed()) / 1e6;
  *found = hits;
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = std::max(1, qEnvironmentVariableIntValue("HEXAPANE_BENCH_RUNS") > 0
                                   ? qEnvironmentVariableIntValue("HEXAPANE_BENCH_RUNS")
                                   : 3);
  // Unset, unreadable, zero or negative values all fall back to the default; the value is read as
  // an int, so one beyond that range does too.
  const qint64 entries = qEnvironmentVariableIntValue("HEXAPANE_BENCH_ENTRIES") > 0
                             ? qEnvironmentVariableIntValue("HEXAPANE_BENCH_ENTRIES")
                             : 1000000;
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  // A subfolder of its own keeps the name search away from the text tree made beside it later.
  const QByteArray root = QFile::encodeName(dir.path()) + "/tree";
  ::mkdir(root.constData(), 0755);
  QElapsedTimer made;
  made.start();
  MakeTree(root, entries);
  Bench("search_tree_made", double(made.elapsed()), "ms");
  std::printf("search: %lld entries, %d threads\n", static_cast<long long>(entries),
              BackgroundThreadBudget());

  // Names: one in about eighty.
  const QString pattern = QStringLiteral("*7_1*.jpg");
  // The pattern wants .jpg (i % 8 == 1), an item number ending in 7 and a folder number starting
  // with 1. That is items 17, 57, ... 497, 13 in a folder, and 1,107 of the 1,996 default folders:
  // 14,391 hits.
  SearchCriteria byName;
  byName.name.text = pattern;
  const QString fd = QStandardPaths::findExecutable(QStringLiteral("fdfind"));
  double ours = 1e300, find = 1e300, fdMs = 1e300;
  qint64 oursFound = 0, findFound = 0, fdFound = 0;
  RunOurs(root, byName, &oursFound);  // a first walk warms the caches for all
  // The programs take turns within a round, so a slow spell of the machine does not fall on one of
  // them alone, and the minimum drops disturbed rounds.
  for (int r = 0; r < runs; ++r) {
    ours = std::min(ours, RunOurs(root, byName, &oursFound));
    find = std::min(
        find, RunTool(QStringLiteral("find"),
                      {QString::fromUtf8(root), QStringLiteral("-iname"), pattern}, &findFound));
    // -u stops fd from skipping hidden and ignored files, so that it covers what find covers; -g
    // makes the pattern a glob, not a regular expression.
    if (!fd.isEmpty())
      fdMs = std::min(fdMs, RunTool(fd,
                                    {QStringLiteral("-u"), QStringLiteral("-g"), pattern,
                                     QString::fromUtf8(root)},
                                    &fdFound));
  }
  std::printf("search names: ours %lld found, find %lld, fd %lld\n",
              static_cast<long long>(oursFound), static_cast<long long>(findFound),
              static_cast<long long>(fdFound));
  // The label says 1m whatever size HEXAPANE_BENCH_ENTRIES sets.
  Bench("search_names_1m_ours", ours, "ms");
  Bench("search_names_1m_find", find, "ms");
  Ratio("search_names_1m_vs_find", ours, find);
  if (!fd.isEmpty()) {
    Bench("search_names_1m_fd", fdMs, "ms");
    Ratio("search_names_1m_vs_fd", ours, fdMs);
  } else {
    std::printf("search: fdfind is not installed (Debian package fd-find): no fd figure\n");
  }
  // A missed goal is only printed; the exit code depends on the counts.
  std::printf("GOAL search_names_1m_vs_find <= 1.0: %s\n", ours <= find ? "met" : "missed");
  if (!fd.isEmpty())
    std::printf("GOAL search_names_1m_vs_fd <= 1.5: %s\n", ours <= 1.5 * fdMs ? "met" : "missed");
  // Times compare only if the same work was done, so differing counts end the run here, before the
  // contents part.
  if (oursFound != findFound || (!fd.isEmpty() && oursFound != fdFound)) {
    std::printf("search: the tools found other counts\n");
    return 2;
  }

  // Contents: 4,000 files of 64 KiB (250 MiB), cached.
  const QByteArray text = QFile::encodeName(dir.path()) + "/text";
  ::mkdir(text.constData(), 0755);
  const qint64 bytes = MakeTextTree(text, 4000, 64 << 10);
  SearchCriteria byContent;
  byContent.content = "needle";
  double oursText = 1e300, grep = 1e300;
  qint64 oursTextFound = 0, grepFound = 0;
  RunOurs(text, byContent, &oursTextFound);
  for (int r = 0; r < runs; ++r) {
    oursText = std::min(oursText, RunOurs(text, byContent, &oursTextFound));
    grep = std::min(
        grep, RunTool(QStringLiteral("grep"),
                      {QStringLiteral("-rli"), QStringLiteral("needle"), QString::fromUtf8(text)},
                      &grepFound));
  }
  // The floor: the same bytes read again from the page cache, one thread.
  double readAll = 1e300;
  for (int r = 0; r < runs; ++r) {
    QElapsedTimer t;
    t.start();
    std::vector<char> buffer(1 << 20);
    for (int i = 0; i < 4000; ++i) {
      // This must build the same paths as MakeTextTree: a file that does not open is skipped, and
      // the floor would come out too fast.
      const QByteArray path =
          text + "/d" + QByteArray::number(i % 50) + "/f" + QByteArray::number(i) + ".txt";
      const int f = ::open(path.constData(), O_RDONLY);
      if (f < 0) continue;
      while (::read(f, buffer.data(), buffer.size()) > 0) {
      }
      ::close(f);
    }
    readAll = std::min(readAll, double(t.nsecsElapsed()) / 1e6);
  }
  std::printf("search contents: ours %lld found, grep %lld\n",
              static_cast<long long>(oursTextFound), static_cast<long long>(grepFound));
  const double mib = double(bytes) / (1 << 20);
  Bench("search_content_ours", oursText, "ms");
  // Milliseconds become seconds first: 250 MiB in 500 ms is 500 MiB/s.
  Bench("search_content_ours_speed", mib / (oursText / 1000), "MiB/s");
  Bench("search_content_grep", grep, "ms");
  Bench("search_content_cached_read_speed", mib / (readAll / 1000), "MiB/s");
  Ratio("search_content_vs_grep", oursText, grep);
  // The read loop has one thread while the search is given BackgroundThreadBudget(), so a ratio
  // below 1 is possible.
  Ratio("search_content_vs_cached_read", oursText, readAll);
  return oursTextFound == grepFound ? 0 : 3;
}
