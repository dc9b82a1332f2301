#pragma once
// A search of a folder's tree: every entry below it whose name matches,
// optionally of a size, modified in a span of time, and holding a text
// (ASCII letters of any case). It reads directories with getdents64 on
// several workers at once, each taking the next folder waiting, and looks
// at an entry's status only when the name already matched, so that a
// search by name costs what listing the tree costs.
//
// It never follows a symbolic link unless asked, and then enters each
// folder once (device and inode), so that a link back up ends nowhere; it
// stays on the folder's own file system unless asked (a mount inside is
// left out and counted); folders and files it cannot read are skipped and
// counted. The cancel flag is looked at between folders and between the
// reads of a file.
#include <QByteArray>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "platform/shell/model/NameFilter.h"

struct SearchCriteria {
  NameFilter::Options name;    // empty text: every name
  qint64 minSize = -1;         // bytes, -1: any (files only when set)
  qint64 maxSize = -1;         // bytes, -1: any
  qint64 modifiedAfter = -1;   // ms since the epoch, -1: any
  qint64 modifiedBefore = -1;  // ms since the epoch, -1: any
  QByteArray content;          // files holding this text; empty: any item
  bool hidden = true;          // dot-names and what is under them
  bool followLinks = false;    // enter folders that links name
  bool otherFileSystems = false;

  bool NeedsStatus() const {
    return minSize >= 0 || maxSize >= 0 || modifiedAfter >= 0 || modifiedBefore >= 0;
  }
};

struct SearchHit {
  QByteArray path;  // raw, absolute
  qint64 size = 0;
  qint64 mtime = 0;  // ms since the epoch
  quint32 mode = 0;  // st_mode (of the link itself for a link not followed)
  bool isDir = false;
  bool isLink = false;
};

struct SearchStats {
  qint64 folders = 0;      // folders read
  qint64 entries = 0;      // entries looked at
  qint64 found = 0;        // hits
  qint64 unreadable = 0;   // folders and files that could not be read
  qint64 otherMounts = 0;  // folders on another file system left out
  qint64 bytesRead = 0;    // of files whose contents were looked at
  bool cancelled = false;
};

// Where a search reads; a test's may refuse what the process could read.
struct SearchAccess {
  // open(2) of a folder (O_DIRECTORY ... given): a descriptor or -1 with errno.
  std::function<int(const char* path, int flags)> openFolder;
};

// Searches under `root` (raw, absolute) on `threads` workers, this thread
// being one of them; blocks until done or cancelled. `sink` receives hits
// in batches, from any of the workers, one call at a time.
SearchStats SearchTree(const QByteArray& root, const SearchCriteria& criteria, int threads,
                       const std::atomic<bool>& cancel,
                       const std::function<void(std::vector<SearchHit>&&)>& sink,
                       const SearchAccess& access = {});

// A text searched for in files: ASCII letters of either case match, other
// bytes as they are (Boyer-Moore-Horspool on folded bytes).
class ContentNeedle {
 public:
  explicit ContentNeedle(const QByteArray& text);
  qsizetype Size() const { return text_.size(); }
  // Whether `data` holds the text.
  bool FoundIn(const char* data, qsizetype size) const;

 private:
  QByteArray text_;  // folded
  qsizetype skip_[256];
};
