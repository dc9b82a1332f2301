#pragma once
// Mounting (connecting to) the location that holds a URI, and unmounting
// and ejecting drives, through GIO on its thread. What GVfs asks while it
// connects (a password, whether to trust a host key) is asked of the
// person through MountQuestions on the GUI thread; the pane answers with
// its dialogs, tests with answers of their own.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

struct MountPasswordRequest {
  QString message;  // GVfs's words: "Enter password for ssh as user@host"
  QString user, domain;
  bool needUser = false, needDomain = false, needPassword = true;
  bool anonymousAllowed = false;
  bool savingSupported = false;  // the desktop's keyring can remember it
};

struct MountPasswordReply {
  enum class Remember { Never, ForSession, Forever };
  bool given = false;  // false: the person cancelled
  QString user, domain, password;
  bool anonymous = false;
  Remember remember = Remember::Never;
};

class MountQuestions {
 public:
  virtual ~MountQuestions() = default;
  virtual MountPasswordReply AskMountPassword(const MountPasswordRequest& request) = 0;
  // A question with choices ("Log In Anyway", "Cancel"): the index chosen,
  // -1 for none.
  virtual int AskMountChoice(const QString& message, const QStringList& choices) = 0;
};

// Whether it worked, and GIO's words when it did not ("" when the person
// cancelled).
using MountDone = std::function<void(bool ok, const QString& error)>;

// Mounts the location holding `uri`. `questions` must outlive the call
// unless `receiver` goes first: the questions and `done` run on the GUI
// thread, for as long as `receiver` lives.
void MountLocation(const QByteArray& uri, QObject* receiver, MountQuestions* questions,
                   MountDone done);
// Unmounts (or, when `eject`, ejects) the mount or volume holding `uri`
// (a mount point path or a location URI).
void UnmountLocation(const QByteArray& uri, bool eject, QObject* receiver, MountDone done);
