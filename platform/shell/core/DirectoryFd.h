#pragma once
// Opening a directory by its absolute path, also when the path is longer
// than the kernel takes in one call (PATH_MAX): the path is walked from "/"
// with openat, a few components at a time. For worker threads only: it may
// block on a dead mount like any open.
#include <sys/types.h>

#include <QByteArray>

struct stat;

// The open directory (O_RDONLY | O_DIRECTORY | O_CLOEXEC, plus `extraFlags`),
// or -1 with errno set. A path with a NUL byte or not absolute: EINVAL.
int OpenDirectory(const QByteArray& path, int extraFlags = 0);

// mkdir -p: the folder and those missing above it, each made with `mode`.
// True when the folder is there.
bool MakeDirectories(const QByteArray& path, mode_t mode);

// stat(2) of an absolute path, also one longer than PATH_MAX (its folder
// opened as OpenDirectory does); 0 or -1 with errno set. Follows a final
// symbolic link, as stat does. For worker threads only.
int StatPath(const QByteArray& path, struct stat* st);

// Closes the descriptor when it goes out of scope.
class TFd {
 public:
  explicit TFd(int fd = -1) : fd_(fd) {}
  ~TFd();
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_;
};
