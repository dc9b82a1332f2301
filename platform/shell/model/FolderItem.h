#pragma once
// One listed entry of a folder, kept small (40 bytes) because a folder may
// hold hundreds of thousands: the name's bytes live in a NameStore shared by
// the worker that listed them and the model that shows them; display texts
// are made on demand.
#include <QByteArrayView>
#include <QtGlobal>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/shell/model/RowMemory.h"

struct FolderItem {
  enum Flag : quint8 {
    IsDir = 1,             // opens as a folder (a directory or a link to one)
    IsLink = 2,            // a symbolic link; size, date and mode are the target's
    BrokenLink = 4,        // a link whose target is missing
    Hidden = 8,            // the name starts with a dot or is in the folder's ".hidden"
    VirtualHome = 16,      // the Desktop's "Home" item
    VirtualComputer = 32,  // the Desktop's "Computer" item
    Volume = 64,           // a volume of the Computer folder
    NoDate = 128,          // the place gives no modification time (mtime is 0)
  };
  static constexpr quint32 kNoType = 0xFFFFFFFF;

  const char* name = nullptr;      // NUL-terminated, in a NameStore; a volume's mount point
  qint64 size = 0;                 // bytes; a volume's total bytes
  qint64 mtime = 0;                // ms since the epoch; a volume's free bytes
  quint32 seq = 0;                 // place in the listing order
  quint32 mode = 0;                // st_mode; a volume's index in the volume table
  mutable quint32 type = kNoType;  // FileTypes number, looked up on first need
  quint16 nameLen = 0;
  quint8 flags = 0;

  QByteArrayView Name() const { return {name, qsizetype(nameLen)}; }
  bool Has(Flag f) const { return (flags & f) != 0; }
  bool IsFolder() const { return (flags & (IsDir | VirtualHome | VirtualComputer | Volume)) != 0; }
  bool IsVirtual() const { return (flags & (VirtualHome | VirtualComputer | Volume)) != 0; }
};
static_assert(sizeof(FolderItem) <= 40, "keep folder items compact");

// A folder's rows, in memory suited to a big folder (RowMemory.h).
using FolderRows = std::vector<FolderItem, RowAllocator<FolderItem>>;

// Append-only storage for names. Pointers into it stay valid for the life of
// the store: it grows by new chunks and never moves one.
class NameStore {
 public:
  const char* Add(QByteArrayView name);
  size_t Bytes() const { return bytes_; }
  // Whether `name` points into this store (for checks: it takes a look at
  // every chunk). Safe while the worker that lists still adds names.
  bool Holds(const char* name) const;

 private:
  // Taken when a chunk is added (a few times per listing) and by Holds:
  // the model may look while the listing goes on.
  mutable std::mutex chunksMutex_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<size_t> chunkSizes_;
  size_t used_ = 0, capacity_ = 0, next_ = 4096, bytes_ = 0;
};
using NameStorePtr = std::shared_ptr<NameStore>;
