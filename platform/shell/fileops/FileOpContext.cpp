/*
 * Puts errors and name conflicts to the user through the callback in the environment and remembers
 * the answers given for all. Folder merges, other conflicts and skipped errors are remembered
 * separately. A Cancel, or no reply, marks the result cancelled, and Stop() reports that from then
 * on, so callers need to check it between steps. The environment and the result are held by
 * reference and must outlive this object.
 */
#include "platform/shell/fileops/FileOpContext.h"

#include "platform/shell/core/FileName.h"
#include "platform/shell/jobs/Jobs.h"

FileOpContext::FileOpContext(FileOpEnv& env, FileOpResult& result)
    : env_(env), result_(result), progress_(env.progress, env.progressIntervalMs) {}

bool FileOpContext::Stop() {
  if (!env_.control) return result_.cancelled;
  if (env_.control->CheckPoint()) result_.cancelled = true;
  return result_.cancelled;
}

std::optional<FileOpReply> FileOpContext::Ask(const FileOpQuestion& q) {
  // Without a callback there is no reply, which the callers below treat as Cancel: an unattended
  // job ends at its first question.
  if (!env_.ask) return std::nullopt;
  Progress().Finish();  // the window shows where the job stands while it waits
  return env_.ask(q);
}

FileOpAnswer FileOpContext::AskError(const QString& what, const QByteArray& path, int err,
                                     const QByteArray& other) {
  const QString message = QStringLiteral("Could not %1 “%2”: %3")
                              .arg(what, DecodeFileName(BaseName(path)), ErrorText(err));
  // Either sign of errno is accepted; the question carries it positive, so -13 becomes 13.
  return AskProblem(message, path, other, err < 0 ? -err : err);
}

FileOpAnswer FileOpContext::AskProblem(const QString& message, const QByteArray& path,
                                       const QByteArray& other) {
  return AskProblem(message, path, other, 0);
}

FileOpAnswer FileOpContext::AskProblem(const QString& message, const QByteArray& path,
                                       const QByteArray& other, int err) {
  if (!skipErrorsAll_) {
    FileOpQuestion q;
    q.kind = FileOpQuestion::Error;
    q.source = path;
    q.target = other;
    q.message = message;
    q.error = err;
    const auto reply = Ask(q);
    if (!reply || reply->answer == FileOpAnswer::Cancel) {
      result_.cancelled = true;
      return FileOpAnswer::Cancel;
    }
    // Tested before `applyToAll`, so a Retry is not remembered as “skip all”.
    if (reply->answer == FileOpAnswer::Retry) return FileOpAnswer::Retry;
    if (reply->applyToAll) skipErrorsAll_ = true;
  }
  // Errors skipped without a question are recorded here as well, so the result lists each one.
  result_.errors.append(message);
  return FileOpAnswer::Skip;
}

FileOpAnswer FileOpContext::AskConflict(const QByteArray& source, const QByteArray& target,
                                        const struct stat& s, const struct stat& t,
                                        bool replaceDeletes) {
  const bool merge = S_ISDIR(s.st_mode) && S_ISDIR(t.st_mode);
  // A reference, so that the answer stored below lands in the slot it was read from. A folder
  // meeting a file counts as a conflict, not a merge.
  std::optional<FileOpAnswer>& all = merge ? folderMergeAll_ : fileConflictAll_;
  // A "Replace all" given while old files went to the trash is no consent
  // to delete one for good: asked again.
  if (all && !merge && *all == FileOpAnswer::Replace && replaceDeletes && !conflictAllDeletes_)
    all.reset();
  // A remembered Skip or KeepBoth still holds when replacing would delete, as neither removes the
  // existing item.
  if (all) return *all;
  FileOpQuestion q;
  q.kind = merge ? FileOpQuestion::FolderMerge : FileOpQuestion::Conflict;
  q.source = source;
  q.target = target;
  q.sourceIsDir = S_ISDIR(s.st_mode);
  q.targetIsDir = S_ISDIR(t.st_mode);
  q.sourceSize = s.st_size;
  q.targetSize = t.st_size;
  q.sourceMtime = s.st_mtim.tv_sec;
  q.targetMtime = t.st_mtim.tv_sec;
  const QString name = DecodeFileName(BaseName(target));
  q.replaceDeletes = !merge && replaceDeletes;
  q.message = merge ? QStringLiteral("A folder named “%1” already exists here.").arg(name)
                    : QStringLiteral("An item named “%1” already exists here.").arg(name);
  if (q.replaceDeletes)
    q.message +=
        QStringLiteral(" Its disk has no trash: replacing it deletes the existing item for good.");
  const auto reply = Ask(q);
  // Retry has no meaning for a taken name and ends the job like Cancel.
  if (!reply || reply->answer == FileOpAnswer::Cancel || reply->answer == FileOpAnswer::Retry) {
    result_.cancelled = true;
    return FileOpAnswer::Cancel;
  }
  if (reply->applyToAll) {
    all = reply->answer;
    // Records whether the warning was shown with this answer; a merge leaves it alone, since it
    // says nothing about replacing files.
    if (!merge) conflictAllDeletes_ = q.replaceDeletes;
  }
  return reply->answer;
}
