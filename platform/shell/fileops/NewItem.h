#pragma once
// Creating one new item in a folder: a folder, an empty file, a copy of a
// template, a file holding given bytes, or a symbolic link. The name is made
// unique the way users expect ("New Folder", "New Folder (2)", ...), and
// nothing is ever overwritten: every attempt is an exclusive create (mkdir,
// O_EXCL, a rename that refuses to replace), and a name taken meanwhile by
// another program only moves on to the next number. Contents are written to
// a hidden temporary file first, so a failure never leaves a half-written
// file under the new name. Runs on a worker (StartNewItem).
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/shell/jobs/Jobs.h"

enum class NewItemOp { Folder, EmptyFile, CopyOfFile, Data, SymbolicLink };

// The system calls the creation makes; tests replace some to fail as a full
// disk or a read-only folder would (the tests run as root, who may write
// anywhere). Each returns what the system call returns, with errno set.
struct NewItemCalls {
  int (*mkdir)(const char* path, unsigned mode);
  int (*open)(const char* path, int flags, unsigned mode);
  long (*write)(int fd, const void* data, unsigned long size);
  int (*close)(int fd);
  int (*renameNoReplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*symlink)(const char* target, const char* path);
  int (*unlink)(const char* path);
  static const NewItemCalls& System();
};

struct NewItemRequest {
  NewItemOp op = NewItemOp::Folder;
  QByteArray folder;                          // where (raw path)
  QString baseName;                           // "New Folder"; numbers are added to it
  QString extension;                          // ".txt"; stays at the end of the name
  QByteArray source;                          // CopyOfFile: the template file
  QByteArray data;                            // Data: the bytes
  QByteArray target;                          // SymbolicLink: what the link points to
  std::shared_ptr<const NewItemCalls> calls;  // null: the system's
};

struct NewItemResult {
  QByteArray path;  // the created item (raw), when it succeeded
  QString error;    // why nothing was created, for the user
  bool cancelled = false;
  bool Ok() const { return error.isEmpty() && !cancelled; }
};

// "New Folder" for n = 1, "New Folder (2)" for 2; "New Text Document (2).txt".
QString NumberedName(const QString& baseName, const QString& extension, int n);

// Creates the item now, on the calling thread (a worker's).
NewItemResult CreateNewItem(const NewItemRequest& request, const std::atomic<bool>& cancelled);

// Creates the item on a worker thread of its own and hands the result to
// receiver->*member on the channel's receiver thread; nothing arrives once
// `cancelled` is raised or the channel closed.
void StartNewItemJob(NewItemRequest request, CancelFlag cancelled,
                     std::function<void(NewItemResult)> post);
template <class R>
void StartNewItem(NewItemRequest request, std::shared_ptr<JobChannel> channel, CancelFlag cancelled,
                  void (R::*member)(NewItemResult)) {
  StartNewItemJob(std::move(request), std::move(cancelled),
                  [channel = std::move(channel), member](NewItemResult result) {
                    channel->PostTo(member, std::move(result));
                  });
}
