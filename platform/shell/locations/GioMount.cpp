/*
 * Mounts and unmounts locations through GIO, taking a backend's questions to the person and the
 * answers back. Work starts on the GIO thread; a question goes over the session's channel to the
 * receiver's thread, and the reply returns through RunOnGioThread to the waiting GMountOperation.
 * The Session is shared by signal handlers, completion callbacks and posted lambdas, and lives
 * until the last of them lets go. Mounting and unmounting both end in Finish, which reports
 * through `done`.
 */
#include <QPointer>

#include "platform/shell/jobs/Jobs.h"
#include "platform/shell/locations/GioPrivate.h"
#include "platform/shell/locations/LocationMount.h"

namespace {

// One mount under way: the channel to the GUI thread and what it needs
// there. The GUI-side members are used on the GUI thread only.
struct Session {
  std::shared_ptr<JobChannel> channel;
  GMountOperation* op = nullptr;  // held until the mount ends (GIO thread)
  QPointer<QObject> receiver;
  // A bare pointer that is used only while `receiver` is alive, so its object must live at least
  // as long as the receiver.
  MountQuestions* questions = nullptr;
  MountDone done;
};

// Answers on the GIO thread with what the person said.
void ReplyPassword(GMountOperation* op, const MountPasswordReply& reply) {
  if (!reply.given) {
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  // For an anonymous login no user, domain or password is passed on, even if the reply holds them.
  if (reply.anonymous) {
    g_mount_operation_set_anonymous(op, TRUE);
  } else {
    g_mount_operation_set_username(op, reply.user.toUtf8().constData());
    g_mount_operation_set_domain(op, reply.domain.toUtf8().constData());
    g_mount_operation_set_password(op, reply.password.toUtf8().constData());
  }
  switch (reply.remember) {
    case MountPasswordReply::Remember::Never:
      g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_NEVER);
      break;
    case MountPasswordReply::Remember::ForSession:
      g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_FOR_SESSION);
      break;
    case MountPasswordReply::Remember::Forever:
      g_mount_operation_set_password_save(op, G_PASSWORD_SAVE_PERMANENTLY);
      break;
  }
  // The reply comes last, because it wakes the backend, which then reads the values set above.
  g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
}

// GIO lends the strings for the length of the signal, so they are copied into the request before
// the question leaves this thread.
void OnAskPassword(GMountOperation* op, const char* message, const char* user, const char* domain,
                   GAskPasswordFlags flags, gpointer data) {
  auto* session = static_cast<std::shared_ptr<Session>*>(data);
  MountPasswordRequest request;
  request.message = QString::fromUtf8(message);
  request.user = QString::fromUtf8(user);
  request.domain = QString::fromUtf8(domain);
  request.needUser = flags & G_ASK_PASSWORD_NEED_USERNAME;
  request.needDomain = flags & G_ASK_PASSWORD_NEED_DOMAIN;
  request.needPassword = flags & G_ASK_PASSWORD_NEED_PASSWORD;
  request.anonymousAllowed = flags & G_ASK_PASSWORD_ANONYMOUS_SUPPORTED;
  request.savingSupported = flags & G_ASK_PASSWORD_SAVING_SUPPORTED;
  // GMountOperation's own handler would answer "unhandled" at once: the
  // answer is the person's, later.
  g_signal_stop_emission_by_name(op, "ask-password");
  // There is no one left to ask, and an operation without a reply would keep the mount waiting.
  if ((*session)->channel->IsClosed()) {
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  // The answer may come long after this handler has returned. This reference travels with the
  // lambdas and is dropped after the reply.
  g_object_ref(op);
  (*session)->channel->Post([s = *session, op, request] {
    // The receiver may have gone since the post. A default reply is sent then, so that the
    // operation still gets one.
    const MountPasswordReply reply = s->receiver && s->questions
                                         ? s->questions->AskMountPassword(request)
                                         : MountPasswordReply();
    RunOnGioThread([op, reply] {
      ReplyPassword(op, reply);
      g_object_unref(op);
    });
  });
}

void OnAskQuestion(GMountOperation* op, const char* message, const char** choices, gpointer data) {
  auto* session = static_cast<std::shared_ptr<Session>*>(data);
  QStringList list;
  // `choices` ends with a null pointer. The answer is an index into it: for "Log in" and "Cancel",
  // 0 picks the first, and a negative number aborts the mount.
  for (const char** c = choices; c && *c; ++c) list << QString::fromUtf8(*c);
  g_signal_stop_emission_by_name(op, "ask-question");
  if ((*session)->channel->IsClosed()) {
    g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
    return;
  }
  g_object_ref(op);
  (*session)->channel->Post([s = *session, op, text = QString::fromUtf8(message), list] {
    const int choice = s->receiver && s->questions ? s->questions->AskMountChoice(text, list) : -1;
    RunOnGioThread([op, choice] {
      if (choice < 0) {
        g_mount_operation_reply(op, G_MOUNT_OPERATION_ABORTED);
      } else {
        g_mount_operation_set_choice(op, choice);
        g_mount_operation_reply(op, G_MOUNT_OPERATION_HANDLED);
      }
      g_object_unref(op);
    });
  });
}

// Takes over `error`; null means success. Already mounted counts as success too, though its text
// is still passed on. A cancel, or a failure the backend has already shown, gives false with an
// empty text, so `done` must go by `ok` and not by the text.
void Finish(const std::shared_ptr<Session>& session, GError* error) {
  bool ok = !error;
  QString text;
  if (error) {
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_ALREADY_MOUNTED) ok = true;
    if (!(error->domain == G_IO_ERROR &&
          (error->code == G_IO_ERROR_FAILED_HANDLED || error->code == G_IO_ERROR_CANCELLED)))
      text = TextOfGioError(error);
    g_error_free(error);
  }
  session->channel->Post([session, ok, text] {
    if (session->receiver && session->done) session->done(ok, text);
  });
}

}  // namespace

void MountLocation(const QByteArray& uri, QObject* receiver, MountQuestions* questions,
                   MountDone done) {
  auto session = std::make_shared<Session>();
  session->channel = MakeClosingChannel(receiver);
  session->receiver = receiver;
  session->questions = questions;
  session->done = std::move(done);
  RunOnGioThread([session, uri] {
    GFile* file = FileForUri(uri);
    GMountOperation* op = g_mount_operation_new();
    // Each handler gets a heap copy of the shared pointer of its own, which GLib passes to `free`
    // when the handler goes. One copy for both would be deleted twice.
    auto* held = new std::shared_ptr<Session>(session);
    const auto free = [](gpointer p, GClosure*) {
      delete static_cast<std::shared_ptr<Session>*>(p);
    };
    g_signal_connect_data(op, "ask-password", G_CALLBACK(OnAskPassword), held, free,
                          GConnectFlags(0));
    g_signal_connect_data(op, "ask-question", G_CALLBACK(OnAskQuestion),
                          new std::shared_ptr<Session>(session), free, GConnectFlags(0));
    g_file_mount_enclosing_volume(
        file, G_MOUNT_MOUNT_NONE, op, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* s = static_cast<std::shared_ptr<Session>*>(data);
          GError* error = nullptr;
          g_file_mount_enclosing_volume_finish(G_FILE(source), result, &error);
          // Finish queues the result with its own share of the session, so `*s` can be taken apart
          // below. Dropping `op` also breaks the ring in which op's handlers hold the session that
          // holds `op`.
          Finish(*s, error);
          // Its questions are answered or dropped by now.
          g_clear_object(&(*s)->op);
          delete s;
        },
        new std::shared_ptr<Session>(session));
    // This is in time although the mount has begun: GIO calls back from a later turn of the main
    // loop, not from inside the call above.
    session->op = op;
    g_object_unref(file);
  });
}

// No handlers are connected to the operation here, so an unmount puts no questions to the person.
void UnmountLocation(const QByteArray& uri, bool eject, QObject* receiver, MountDone done) {
  auto session = std::make_shared<Session>();
  session->channel = MakeClosingChannel(receiver);
  session->receiver = receiver;
  session->done = std::move(done);
  RunOnGioThread([session, uri, eject] {
    GFile* file = FileForUri(uri);
    GError* error = nullptr;
    GMount* mount = g_file_find_enclosing_mount(file, nullptr, &error);
    g_object_unref(file);
    // The place may simply not be mounted. GIO's error reaches `done` in the same way as that of a
    // failed unmount.
    if (!mount) {
      Finish(session, error);
      return;
    }
    GMountOperation* op = g_mount_operation_new();
    auto* held = new std::shared_ptr<Session>(session);
    const GAsyncReadyCallback finished = [](GObject* source, GAsyncResult* result, gpointer data) {
      auto* s = static_cast<std::shared_ptr<Session>*>(data);
      GError* e = nullptr;
      GMount* m = G_MOUNT(source);
      // The finish call must be the partner of the call that was started. This callback serves
      // both, so a mark on the mount tells which one it was.
      if (g_object_get_data(source, "hexapane-eject"))
        g_mount_eject_with_operation_finish(m, result, &e);
      else
        g_mount_unmount_with_operation_finish(m, result, &e);
      Finish(*s, e);
      g_clear_object(&(*s)->op);
      delete s;
    };
    // A mount that cannot be ejected is unmounted instead, even when an eject was asked for.
    if (eject && g_mount_can_eject(mount)) {
      g_object_set_data(G_OBJECT(mount), "hexapane-eject", GINT_TO_POINTER(1));
      g_mount_eject_with_operation(mount, G_MOUNT_UNMOUNT_NONE, op, nullptr, finished, held);
    } else {
      // GIO may hand out the same GMount object again, so a mark left by an earlier eject is
      // cleared. Otherwise the wrong finish call would be picked.
      g_object_set_data(G_OBJECT(mount), "hexapane-eject", nullptr);
      g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, op, nullptr, finished, held);
    }
    session->op = op;
    g_object_unref(mount);
  });
}
