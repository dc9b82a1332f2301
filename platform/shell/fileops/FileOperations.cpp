/*
 * Turns requests made on the GUI thread into jobs on one queue, and turns what the jobs report
 * back into signals. Start packs a request with the current settings and enqueues it; the
 * convenience methods, Undo and Redo get a request ready and hand it to Start. A job posts through
 * the channel to OnProgress, OnQuestion and OnFinished. Its entry in controls_ lasts from Start
 * until OnFinished removes it, and OnFinished also records the result on the undo stack.
 */
#include "platform/shell/fileops/FileOperations.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>

#include "platform/shell/fileops/FileOpEngine.h"
#include "platform/shell/jobs/Jobs.h"

FileOperations::FileOperations(std::shared_ptr<FileSystem> fs, QObject* parent)
    : QObject(parent),
      fs_(std::move(fs)),
      queue_(std::make_unique<JobQueue>()),
      channel_(MakeChannel(this)) {}

FileOperations::~FileOperations() {
  // Closed first, so a job with a new question takes it as cancelled rather than asking a thread
  // about to block in WaitIdle.
  channel_->Close();
  queue_->CancelAll();
  // A job stuck on a dead mount is left behind; it holds no pointer to us.
  queue_->WaitIdle(std::chrono::seconds(3));
}

FileOperations::Id FileOperations::Start(FileOpRequest request) {
  const Id id = nextId_++;
  if (request.kind == FileOpKind::Copy && copiesKeepAll_) request.keepAll = true;
  // The job captures the channel and copies of the settings, not `this`, so it may outlive this
  // object; a later SetHomeTrash reaches only operations started after it.
  auto channel = channel_;
  FileOpEnv env;
  env.fs = fs_;
  env.homeTrash = homeTrash_;
  env.progressIntervalMs = progressIntervalMs_;
  auto state = std::make_shared<std::atomic<int>>(0);
  auto control = queue_->Enqueue([id, channel, env, request, state](JobControl& control) mutable {
    if (state->exchange(1) == 2) return;
    env.control = &control;
    env.progress = [id, channel](const FileOpProgress& p) {
      channel->PostTo(&FileOperations::OnProgress, id, p);
    };
    env.ask = [id, channel, &control](const FileOpQuestion& q) -> std::optional<FileOpReply> {
      if (channel->IsClosed()) return std::nullopt;
      FileOpQuestion question = q;
      // Each question needs a new slot: a slot keeps its first reply, so a reused one would answer
      // the next question at once with the old reply.
      question.slot = std::make_shared<AnswerSlot>();
      channel->PostTo(&FileOperations::OnQuestion, id, question);
      return question.slot->Wait(control);
    };
    FileOpResult result = RunFileOperation(request, env);
    // Also a cancelled job reports: the window closes its progress and the
    // part it did can still be undone.
    channel->PostTo(&FileOperations::OnFinished, id, std::move(result));
  });
  // Reports come as queued calls, so even a job that ends at once finds its entry here when
  // OnFinished runs.
  controls_[id] = {control, state};
  emit started(id, request);
  return id;
}

namespace {

FileOpRequest Request(FileOpKind kind, const QList<QByteArray>& sources,
                      const QByteArray& destDir = {}, const QByteArray& newName = {}) {
  FileOpRequest request;
  request.kind = kind;
  request.sources = sources;
  request.destDir = destDir;
  request.newName = newName;
  return request;
}

}  // namespace

FileOperations::Id FileOperations::Copy(const QList<QByteArray>& sources,
                                        const QByteArray& destDir) {
  return Start(Request(FileOpKind::Copy, sources, destDir));
}

FileOperations::Id FileOperations::Move(const QList<QByteArray>& sources,
                                        const QByteArray& destDir) {
  return Start(Request(FileOpKind::Move, sources, destDir));
}

FileOperations::Id FileOperations::Link(const QList<QByteArray>& sources,
                                        const QByteArray& destDir) {
  return Start(Request(FileOpKind::Link, sources, destDir));
}

FileOperations::Id FileOperations::Rename(const QByteArray& path, const QByteArray& newName) {
  // No folder is passed, as the engine joins the new name to the parent of the path: "/a/b.txt"
  // with "c.txt" becomes "/a/c.txt".
  return Start(Request(FileOpKind::Rename, {path}, {}, newName));
}

FileOperations::Id FileOperations::Trash(const QList<QByteArray>& paths) {
  return Start(Request(FileOpKind::Trash, paths));
}

FileOperations::Id FileOperations::Delete(const QList<QByteArray>& paths) {
  return Start(Request(FileOpKind::Delete, paths));
}

FileOperations::Id FileOperations::NewItem(const QByteArray& dir, const NewItemDetails& item) {
  FileOpRequest request = Request(FileOpKind::NewItem, {}, dir);
  request.newItem = item;
  return Start(std::move(request));
}

FileOperations::Id FileOperations::NewFolder(const QByteArray& dir, const QByteArray& name) {
  NewItemDetails item;
  item.kind = NewItemKind::Folder;
  item.name = name;
  return NewItem(dir, item);
}

FileOperations::Id FileOperations::BatchRename(
    const QList<std::pair<QByteArray, QByteArray>>& pathAndNewName) {
  FileOpRequest request = Request(FileOpKind::BatchRename, {});
  for (const auto& [path, newName] : pathAndNewName) {
    request.sources.append(path);
    request.newNames.append(newName);
  }
  return Start(std::move(request));
}

FileOperations::HistoryStep FileOperations::Undo() {
  // Operations are recorded only in OnFinished, so an undo asked for while one still runs does not
  // take that one back.
  std::optional<UndoStack::Entry> entry = undo_.TakeUndo();
  if (!entry) return {0, QStringLiteral("There is nothing to undo.")};
  emit historyChanged();
  if (entry->barrier) {
    // Said, and passed: the next undo reaches the operation before it.
    return {0, entry->why};
  }
  const QString text = QStringLiteral("Undo ") + entry->label;
  return {Start(std::move(entry->request)), text};
}

FileOperations::HistoryStep FileOperations::Redo() {
  std::optional<UndoStack::Entry> entry = undo_.TakeRedo();
  if (!entry) return {0, QStringLiteral("There is nothing to redo.")};
  emit historyChanged();
  const QString text = QStringLiteral("Redo ") + entry->label;
  return {Start(std::move(entry->request)), text};
}

void FileOperations::Pause(Id id) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.control->Pause();
}

void FileOperations::Resume(Id id) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.control->Resume();
}

bool FileOperations::IsPaused(Id id) const {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second.control->IsPaused();
}

// The old value of the state decides who reports: 0 means the job has not begun and will return at
// once when it does, so the report is made here; 1 means the running job reports itself; 2 means
// an earlier cancel already dealt with it.
void FileOperations::CancelJob(Id id, Job& job) {
  job.control->Cancel();
  // A job that never started posts nothing; report it here. When it started
  // just now, its own report comes, and the second one is dropped.
  if (job.state->exchange(2) == 0) {
    FileOpResult result;
    result.cancelled = true;
    // Posted, not called: OnFinished erases from controls_, which would break the loop in
    // CancelAll that is walking it.
    channel_->PostTo(&FileOperations::OnFinished, id, std::move(result));
  }
}

void FileOperations::Cancel(Id id) {
  if (auto it = controls_.find(id); it != controls_.end()) CancelJob(id, it->second);
}

void FileOperations::ResumeAll() {
  for (auto& [id, job] : controls_) job.control->Resume();
}

void FileOperations::CancelAll() {
  for (auto& [id, job] : controls_) CancelJob(id, job);
}

void FileOperations::OnProgress(quint64 id, FileOpProgress progress) {
  if (IsRunning(id)) emit progressed(id, progress);
}

void FileOperations::OnQuestion(quint64 id, FileOpQuestion question) {
  // With no one to ask, the job would wait for good: stop it instead.
  if (!isSignalConnected(QMetaMethod::fromSignal(&FileOperations::questionAsked))) {
    question.Answer(FileOpAnswer::Cancel);
    return;
  }
  emit questionAsked(id, question);
}

void FileOperations::OnFinished(quint64 id, FileOpResult result) {
  // The first report removes the entry and any later one for the same id stops here, so finished
  // is emitted and the result recorded once.
  if (controls_.erase(id) == 0) return;
  // Taken before Record so that historyChanged goes out only when the texts or the possible steps
  // differ; two operations in a row with the same undo text may cause none.
  const bool couldUndo = undo_.CanUndo(), couldRedo = undo_.CanRedo();
  const QString undoText = undo_.UndoText(), redoText = undo_.RedoText();
  undo_.Record(result);
  emit finished(id, result);
  if (undo_.CanUndo() != couldUndo || undo_.CanRedo() != couldRedo ||
      undo_.UndoText() != undoText || undo_.RedoText() != redoText)
    emit historyChanged();
}

namespace {

// A QPointer turns null when its object is deleted, so after an installed instance goes,
// ProgramFileOperations falls back to the built-in one.
QPointer<FileOperations> installed;
QPointer<FileOperations> builtIn;

}  // namespace

FileOperations* ProgramFileOperations() {
  if (installed) return installed;
  // Owned by the application object, so it is cancelled and waited for
  // before the application goes.
  if (!builtIn) builtIn = new FileOperations(RealFileSystem(), QCoreApplication::instance());
  return builtIn;
}

void SetProgramFileOperations(FileOperations* operations) {
  installed = operations;
}
