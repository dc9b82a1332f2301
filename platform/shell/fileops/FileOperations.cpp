/*
 * Turns calls on the GUI thread into queued jobs and brings their news back as signals. Start
 * wraps a request in a job that owns copies of what it needs and holds the channel, not this
 * object, so it can outlive it. The job posts progress, questions and its result through the
 * channel to the On... handlers, which emit the signals. An operation counts as pending from Start
 * until OnFinished erases its entry in `controls_`. The atomic state shared by job and entry
 * settles whether the job or CancelJob reports the end.
 */
#include "platform/shell/fileops/FileOperations.h"

#include <QMetaMethod>

#include "platform/shell/fileops/FileOpEngine.h"
#include "platform/shell/jobs/Jobs.h"

TFileOperations::TFileOperations(std::shared_ptr<TFileSystem> fs, QObject* parent)
    : QObject(parent),
      fs_(std::move(fs)),
      queue_(std::make_unique<TJobQueue>()),
      channel_(MakeChannel(this)) {}

TFileOperations::~TFileOperations() {
  // Closing comes first, so that a job about to ask gets no reply at once and does not wait for an
  // object that is going away. A job already waiting in a question is let go by the cancel that
  // follows.
  channel_->Close();
  queue_->CancelAll();
  // A job stuck on a dead mount is left behind; it holds no pointer to us.
  queue_->WaitIdle(std::chrono::seconds(3));
}

TFileOperations::Id TFileOperations::Start(TFileOpRequest request) {
  // Ids start at 1, which leaves 0 free for Undo to say that nothing was started.
  const Id id = nextId_++;
  auto channel = channel_;
  TFileOpEnv env;
  env.fs = fs_;
  env.homeTrash = homeTrash_;
  env.progressIntervalMs = progressIntervalMs_;
  auto state = std::make_shared<std::atomic<int>>(0);
  auto control = queue_->Enqueue([id, channel, env, request, state](TJobControl& control) mutable {
    // Both sides use exchange, so exactly one reports. If the cancel came first, this reads 2 and
    // leaves, as CancelJob has posted the result. If the job came first, CancelJob reads 1 and
    // leaves the report to the job.
    if (state->exchange(1) == 2) return;
    env.control = &control;
    env.progress = [id, channel](const TFileOpProgress& p) {
      channel->PostTo(&TFileOperations::OnProgress, id, p);
    };
    // Holding `control` by reference works because RunFileOperation calls this only while the job
    // function is still running.
    env.ask = [id, channel, &control](const TFileOpQuestion& q) -> std::optional<TFileOpReply> {
      if (channel->IsClosed()) return std::nullopt;
      TFileOpQuestion question = q;
      // Each question gets a fresh slot, so an old reply cannot answer a new question. It must be
      // set before posting: the posted copy and this waiting side share it, and it lives as long
      // as either does.
      question.slot = std::make_shared<TAnswerSlot>();
      channel->PostTo(&TFileOperations::OnQuestion, id, question);
      return question.slot->Wait(control);
    };
    TFileOpResult result = RunFileOperation(request, env);
    // Also a cancelled job reports: the window closes its progress and the
    // part it did can still be undone.
    channel->PostTo(&TFileOperations::OnFinished, id, std::move(result));
  });
  // Even a job that has already ended finds its entry, because its result arrives as a queued call
  // on this thread, after Start has returned.
  controls_[id] = {control, state};
  // Emitted before the caller has the id, so listeners hear of the operation first.
  emit started(id, request);
  return id;
}

namespace {

TFileOpRequest Request(TFileOpKind kind, const QList<QByteArray>& sources,
                       const QByteArray& destDir = {}, const QByteArray& newName = {}) {
  TFileOpRequest request;
  request.kind = kind;
  request.sources = sources;
  request.destDir = destDir;
  request.newName = newName;
  return request;
}

}  // namespace

TFileOperations::Id TFileOperations::Copy(const QList<QByteArray>& sources,
                                          const QByteArray& destDir) {
  return Start(Request(TFileOpKind::Copy, sources, destDir));
}

TFileOperations::Id TFileOperations::Move(const QList<QByteArray>& sources,
                                          const QByteArray& destDir) {
  return Start(Request(TFileOpKind::Move, sources, destDir));
}

TFileOperations::Id TFileOperations::Link(const QList<QByteArray>& sources,
                                          const QByteArray& destDir) {
  return Start(Request(TFileOpKind::Link, sources, destDir));
}

TFileOperations::Id TFileOperations::Rename(const QByteArray& path, const QByteArray& newName) {
  return Start(Request(TFileOpKind::Rename, {path}, {}, newName));
}

TFileOperations::Id TFileOperations::Trash(const QList<QByteArray>& paths) {
  return Start(Request(TFileOpKind::Trash, paths));
}

TFileOperations::Id TFileOperations::Delete(const QList<QByteArray>& paths) {
  return Start(Request(TFileOpKind::Delete, paths));
}

TFileOperations::Id TFileOperations::NewFolder(const QByteArray& dir, const QByteArray& name) {
  return Start(Request(TFileOpKind::NewFolder, {}, dir, name));
}

// The inverse runs as an ordinary job with its own id, so it can be paused, cancelled and asked
// about like the others.
TFileOperations::Id TFileOperations::Undo() {
  auto request = undo_.TakeUndo();
  return request ? Start(std::move(*request)) : 0;
}

// An id that is unknown or already finished is ignored, here as in Resume and Cancel, so a late
// button press does no harm.
void TFileOperations::Pause(Id id) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.control->Pause();
}

void TFileOperations::Resume(Id id) {
  if (auto it = controls_.find(id); it != controls_.end()) it->second.control->Resume();
}

bool TFileOperations::IsPaused(Id id) const {
  auto it = controls_.find(id);
  return it != controls_.end() && it->second.control->IsPaused();
}

void TFileOperations::CancelJob(Id id, Job& job) {
  // The flag is set before the state is exchanged: a job that starts in between still finds itself
  // cancelled.
  job.control->Cancel();
  // A job that never started posts nothing; report it here. When it started
  // just now, its own report comes, and the second one is dropped.
  if (job.state->exchange(2) == 0) {
    TFileOpResult result;
    result.cancelled = true;
    channel_->PostTo(&TFileOperations::OnFinished, id, std::move(result));
  }
}

void TFileOperations::Cancel(Id id) {
  if (auto it = controls_.find(id); it != controls_.end()) CancelJob(id, it->second);
}

void TFileOperations::CancelAll() {
  // The loop relies on results being posted: a direct call to OnFinished would erase the entry
  // being visited.
  for (auto& [id, job] : controls_) CancelJob(id, job);
}

void TFileOperations::OnProgress(quint64 id, TFileOpProgress progress) {
  // Progress that was still queued when the operation ended is dropped, so listeners get none
  // after `finished`.
  if (IsRunning(id)) emit progressed(id, progress);
}

void TFileOperations::OnQuestion(quint64 id, TFileOpQuestion question) {
  // With no one to ask, the job would wait for good: stop it instead.
  if (!isSignalConnected(QMetaMethod::fromSignal(&TFileOperations::questionAsked))) {
    question.Answer(TFileOpAnswer::Cancel);
    return;
  }
  emit questionAsked(id, question);
}

void TFileOperations::OnFinished(quint64 id, TFileOpResult result) {
  // Erasing doubles as the check for a second report: it finds no entry and goes no further, so an
  // operation is recorded and announced once.
  if (controls_.erase(id) == 0) return;
  // Recorded before the signal, so a listener that calls Undo from `finished` already finds the
  // operation there.
  undo_.Record(result);
  emit finished(id, result);
}
