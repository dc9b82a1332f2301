#pragma once
// The kernel's mount table as /proc/self/mounts gives it: a line a mount,
// "device mount-point type options 0 0", with a blank, tab, newline or
// backslash inside a field written as an octal escape ("\040"). The table
// is the kernel's, not a user's path: reading it never waits on a mount,
// so any thread may.
#include <QByteArray>
#include <QByteArrayView>
#include <vector>

struct MountEntry {
  QByteArray device;      // escapes undone
  QByteArray mountPoint;  // a raw path, escapes undone
  QByteArray type;        // "ext4", "nfs4", "fuse.sshfs" ...
  QByteArray options;     // "rw,relatime", escapes undone
};

// The mounts of a table in that format, in its order (a later mount on
// the same point hides an earlier one); lines of fewer than three fields
// are left out.
std::vector<MountEntry> ParseMounts(QByteArrayView table);
// This process's mounts; none when the table cannot be read.
std::vector<MountEntry> ReadMounts();
