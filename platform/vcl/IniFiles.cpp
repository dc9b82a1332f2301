#include "platform/vcl/IniFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "platform/shell/core/OwnFile.h"

std::function<bool()> TIniFile::FailWriteForTesting;
std::function<bool()> TIniFile::RefuseTemporaryForTesting;

namespace {

// UTF-8 to text, keeping a byte order mark that starts a value (fromUtf8
// would drop it, and the value would not read back as written).
QString Utf8(const char* s, qsizetype n) {
  QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  return decode(QByteArrayView(s, n));
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// [b, e) without the blanks at both ends.
void Trim(const char* s, qsizetype& b, qsizetype& e) {
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
}

// One line of the text: [begin, end) without its line break; next is where
// the following line starts.
struct LineRef {
  qsizetype begin, end, next;
};

LineRef LineAt(const QByteArray& text, qsizetype pos) {
  const char* s = text.constData();
  const qsizetype n = text.size();
  const void* nl = std::memchr(s + pos, '\n', size_t(n - pos));
  const qsizetype end = nl ? static_cast<const char*>(nl) - s : n;
  return {pos, end, nl ? end + 1 : n};
}

// A section header "[name]" (the name ends at the first ']', or the line).
bool SectionName(const QByteArray& text, const LineRef& l, qsizetype& nb, qsizetype& ne) {
  const char* s = text.constData();
  qsizetype b = l.begin, e = l.end;
  Trim(s, b, e);
  if (b >= e || s[b] != '[') return false;
  nb = b + 1;
  const void* close = std::memchr(s + nb, ']', size_t(e - nb));
  ne = close ? static_cast<const char*>(close) - s : e;
  Trim(s, nb, ne);
  return true;
}

// A key line "name=value" (not a comment); the value is trimmed.
bool KeyName(const QByteArray& text, const LineRef& l, qsizetype& kb, qsizetype& ke, qsizetype& vb,
             qsizetype& ve) {
  const char* s = text.constData();
  qsizetype b = l.begin, e = l.end;
  Trim(s, b, e);
  if (b >= e || s[b] == ';' || s[b] == '#' || s[b] == '[') return false;
  const void* eq = std::memchr(s + b, '=', size_t(e - b));
  if (!eq) return false;
  const qsizetype at = static_cast<const char*>(eq) - s;
  kb = b, ke = at;
  Trim(s, kb, ke);
  if (kb == ke) return false;
  vb = at + 1, ve = e;
  Trim(s, vb, ve);
  return true;
}

// Names compare without regard to case; the byte lengths of two equal ASCII
// names agree, which spares decoding most lines of a large file.
bool SameName(const QByteArray& text, qsizetype b, qsizetype e, const QString& name,
              const QByteArray& nameUtf8) {
  const qsizetype n = e - b;
  if (n == nameUtf8.size() && qstrnicmp(text.constData() + b, nameUtf8.constData(), size_t(n)) == 0)
    return true;
  // Non-ASCII names may change their byte length with case; decode those.
  if (n > 4 * name.size() + 4) return false;
  return Utf8(text.constData() + b, n).compare(name, Qt::CaseInsensitive) == 0;
}

bool WriteAll(int fd, const QByteArray& text) {
  for (qsizetype done = 0; done < text.size();) {
    const ssize_t w = ::write(fd, text.constData() + done, size_t(text.size() - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += w;
  }
  return true;
}

// The new text over the old in the file itself; the file is cut to the new
// length only once the text is written, so a shorter text that fails half-
// way still leaves the old text's end, not nothing.
bool WriteInPlace(const QByteArray& path, const QByteArray& text) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text);
  ok = ok && ::ftruncate(fd, off_t(text.size())) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// ".hexapane.ini.<pid>.XXXXXX" or, from before the id was in the name,
// ".hexapane.ini.XXXXXX"; the pid, or 0 when there is none.
bool TemporaryOf(const QByteArray& entry, const QByteArray& base, qint64* pid) {
  const QByteArray prefix = '.' + base + '.';
  if (!entry.startsWith(prefix)) return false;
  const QByteArray rest = entry.mid(prefix.size());
  const QList<QByteArray> parts = rest.split('.');
  if (parts.size() == 1 && parts[0].size() == 6) {
    *pid = 0;
    return true;
  }
  if (parts.size() != 2 || parts[1].size() != 6 || parts[0].isEmpty()) return false;
  bool number = false;
  *pid = parts[0].toLongLong(&number);
  return number && *pid > 0;
}

// Settings hold a few kilobytes; a file of more is no settings file.
constexpr qsizetype kMostSettingsBytes = 16 << 20;

// Every byte order mark that starts the file: one left in place would read as
// part of the first line now and be stripped on the next read, which changes
// what the file says once it is written back.
void DropByteOrderMarks(QByteArray& text) {
  qsizetype n = 0;
  while (text.mid(n, 3) == "\xEF\xBB\xBF") n += 3;
  text.remove(0, n);
}

QString UnableToWrite(const QString& path) {
  return QStringLiteral("Unable to write to %1").arg(path);
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {
  // Never a FIFO or a device (reading one would hold the window for good),
  // never more than a settings file holds; a link the user made is followed.
  if (std::optional<QByteArray> text =
          ReadOwnFile(QFile::encodeName(fileName), kMostSettingsBytes, true))
    text_ = std::move(*text);
  DropByteOrderMarks(text_);
}

TIniFile::~TIniFile() = default;

void TIniFile::SetText(const QByteArray& text) {
  text_ = text;
  DropByteOrderMarks(text_);
  spans_.clear();
}

TIniFile::Span TIniFile::FindSection(const QString& section) const {
  const QString lower = section.trimmed().toLower();
  auto it = spans_.constFind(lower);
  if (it != spans_.constEnd()) return *it;
  const QString name = section.trimmed();
  const QByteArray utf8 = name.toUtf8();
  Span span;
  qsizetype pos = 0;
  const qsizetype n = text_.size();
  while (pos < n) {
    const LineRef l = LineAt(text_, pos);
    pos = l.next;
    qsizetype nb, ne;
    if (!SectionName(text_, l, nb, ne)) continue;
    if (span.begin >= 0) {  // the next header ends the section found
      span.end = l.begin;
      break;
    }
    if (SameName(text_, nb, ne, name, utf8)) span.begin = l.next;
  }
  if (span.begin >= 0 && span.end < 0) span.end = n;
  spans_.insert(lower, span);
  return span;
}

const QString* TIniFile::PendingValue(const QString& section, const QString& key) const {
  for (const PendingSection& p : pending_) {
    if (p.name.compare(section.trimmed(), Qt::CaseInsensitive) != 0) continue;
    for (const auto& [k, v] : p.keys)
      if (k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return &v;
  }
  return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  if (const QString* v = PendingValue(section, key)) return *v;
  const Span span = FindSection(section);
  if (span.begin < 0) return def;
  const QString name = key.trimmed();
  const QByteArray utf8 = name.toUtf8();
  qsizetype pos = span.begin;
  while (pos < span.end) {
    const LineRef l = LineAt(text_, pos);
    pos = l.next;
    qsizetype kb, ke, vb, ve;
    if (KeyName(text_, l, kb, ke, vb, ve) && SameName(text_, kb, ke, name, utf8))
      return Utf8(text_.constData() + vb, ve - vb);
  }
  return def;
}

bool TIniFile::SectionExists(const QString& section) const {
  for (const PendingSection& p : pending_)
    if (p.name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) return true;
  return FindSection(section).begin >= 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  QString v = value;
  v.replace(u'\r', u' ').replace(u'\n', u' ');
  PendingSection* target = nullptr;
  for (PendingSection& p : pending_)
    if (p.name.compare(section.trimmed(), Qt::CaseInsensitive) == 0) target = &p;
  if (!target) {
    pending_.push_back({section.trimmed(), {}});
    target = &pending_.back();
  }
  for (auto& [k, old] : target->keys)
    if (k.compare(key.trimmed(), Qt::CaseInsensitive) == 0) {
      old = v;
      return;
    }
  target->keys.emplace_back(key.trimmed(), v);
}

QByteArray TIniFile::Text() const {
  if (pending_.empty()) return text_;
  // Where each pending section lives in the text, and which of its keys
  // are there already.
  struct Plan {
    const PendingSection* section;
    Span span;
    std::vector<bool> found;
  };
  std::vector<Plan> plans;
  for (const PendingSection& p : pending_)
    plans.push_back({&p, FindSection(p.name), std::vector<bool>(p.keys.size(), false)});

  QByteArray out;
  out.reserve(text_.size() + 1024);
  auto appendKeys = [&out](const Plan& plan) {
    for (size_t i = 0; i < plan.section->keys.size(); ++i) {
      if (plan.found[i]) continue;
      out +=
          plan.section->keys[i].first.toUtf8() + '=' + plan.section->keys[i].second.toUtf8() + '\n';
    }
  };
  std::vector<Plan*> found;
  for (Plan& p : plans)
    if (p.span.begin >= 0) found.push_back(&p);
  std::sort(found.begin(), found.end(),
            [](const Plan* a, const Plan* b) { return a->span.begin < b->span.begin; });
  qsizetype pos = 0;
  for (Plan* plan : found) {
    out.append(text_.constData() + pos, plan->span.begin - pos);
    if (!out.endsWith('\n')) out += '\n';  // a header on the last line, without a break
    // Replace the values of the section's keys; add the keys it lacks after
    // its last line that is not blank.
    qsizetype lastFilled = out.size();
    pos = plan->span.begin;
    while (pos < plan->span.end) {
      const LineRef l = LineAt(text_, pos);
      pos = l.next;
      qsizetype kb, ke, vb, ve;
      bool replaced = false;
      if (KeyName(text_, l, kb, ke, vb, ve)) {
        const QString name = Utf8(text_.constData() + kb, ke - kb);
        const auto& keys = plan->section->keys;
        for (size_t i = 0; i < keys.size(); ++i) {
          if (plan->found[i] || keys[i].first.compare(name, Qt::CaseInsensitive) != 0) continue;
          plan->found[i] = true;
          // The key keeps its spelling; the value is replaced.
          out.append(text_.constData() + l.begin, vb - l.begin);
          out += keys[i].second.toUtf8();
          out.append(text_.constData() + ve, l.end - ve);
          replaced = true;
          break;
        }
      }
      if (!replaced) out.append(text_.constData() + l.begin, l.end - l.begin);
      out += '\n';
      qsizetype b = l.begin, e = l.end;
      Trim(text_.constData(), b, e);
      if (b < e) lastFilled = out.size();
    }
    const QByteArray tail = out.mid(lastFilled);
    out.truncate(lastFilled);
    appendKeys(*plan);
    out += tail;
  }
  out.append(text_.constData() + pos, text_.size() - pos);
  for (const Plan& p : plans) {
    if (p.span.begin >= 0) continue;
    if (!out.isEmpty() && !out.endsWith('\n')) out += '\n';
    if (!out.isEmpty() && !out.endsWith("\n\n")) out += '\n';
    out += '[' + p.section->name.toUtf8() + "]\n";
    appendKeys(p);
  }
  return out;
}

void TIniFile::UpdateFile() {
  if (pending_.empty()) return;
  const QByteArray text = Text();
  const auto fail = [this] { throw EIniFileException(UnableToWrite(fileName_)); };
  if (FailWriteForTesting && FailWriteForTesting()) fail();

  // A link keeps pointing at the file it names; the file behind it is replaced.
  QFileInfo info(fileName_);
  const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : fileName_;
  const QByteArray targetPath = QFile::encodeName(target);
  struct stat old {};
  const bool exists = ::stat(targetPath.constData(), &old) == 0;
  // A file the user marked read-only stays as it is, though the folder
  // would let us replace it.
  if (exists && (!S_ISREG(old.st_mode) || ::access(targetPath.constData(), W_OK) != 0)) fail();

  const qsizetype slash = targetPath.lastIndexOf('/');
  const QByteArray dir = slash >= 0 ? targetPath.left(slash + 1) : QByteArray("./");
  // The process's id in the name tells a later start whose temporary it is.
  QByteArray tmp =
      dir + '.' + targetPath.mid(slash + 1) + '.' + QByteArray::number(::getpid()) + ".XXXXXX";
  const int fd = RefuseTemporaryForTesting && RefuseTemporaryForTesting() ? (errno = EACCES, -1)
                                                                          : ::mkstemp(tmp.data());
  if (fd < 0) {
    // A folder that lets the user change the file but not add one beside
    // it: the file is written in place. Not in one step, but the only way.
    if (exists && (errno == EACCES || errno == EPERM || errno == EROFS) &&
        WriteInPlace(targetPath, text)) {
      writtenInPlace_ = true;
      text_ = text;
      pending_.clear();
      spans_.clear();
      return;
    }
    fail();
  }
  bool ok = WriteAll(fd, text);
  ok = ok && ::fchmod(fd, exists ? (old.st_mode & 07777) : 0644) == 0;
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.constData(), targetPath.constData()) == 0;
  if (!ok) {
    ::unlink(tmp.constData());
    fail();
  }
  // The rename itself reaches the disk with the folder.
  const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  writtenInPlace_ = false;
  text_ = text;
  pending_.clear();
  spans_.clear();
}

int TIniFile::RemoveStaleTemporaries(const QString& fileName, qint64 ageSeconds) {
  const QByteArray path = QFile::encodeName(fileName);
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray dir = slash >= 0 ? path.left(slash + 1) : QByteArray("./");
  const QByteArray base = path.mid(slash + 1);
  DIR* d = ::opendir(dir.constData());
  if (!d) return 0;
  int removed = 0;
  const time_t now = ::time(nullptr);
  while (const dirent* e = ::readdir(d)) {
    const QByteArray name(e->d_name);
    qint64 pid = 0;
    if (!TemporaryOf(name, base, &pid)) continue;
    const QByteArray full = dir + name;
    struct stat st {};
    if (::lstat(full.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    // A save under way is left alone: its owner is alive (this process
    // among them: a save may run meanwhile), or, without an owner in the
    // name, it is recent.
    const bool ownerAlive =
        pid > 0 && (pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno == EPERM);
    if (ownerAlive || (pid == 0 && now - st.st_mtime < ageSeconds)) continue;
    if (::unlink(full.constData()) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}
