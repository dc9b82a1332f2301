#pragma once
// Reading folders into FolderItems, on a worker thread: plain opendir,
// readdir and fstatat, the fastest way to list a directory on Linux.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include "platform/shell/core/Volumes.h"
#include "platform/shell/model/FolderItem.h"

// Which entries a listing keeps.
struct ListOptions {
  bool folders = true;
  bool nonFolders = true;
  bool hidden = true;  // hidden items are listed at all
  // Hidden items are shown; when not, they are listed apart (ListDirectory's
  // `apart`), so that showing them later needs no second listing.
  bool showHidden = true;
  friend bool operator==(const ListOptions&, const ListOptions&) = default;
};

// The names a folder's ".hidden" file lists (one a line), read on a worker;
// they count as hidden like names that start with a dot.
using HiddenNames = QSet<QByteArray>;
HiddenNames ReadHiddenNames(const QByteArray& dir);
// The names a ".hidden" file's text lists (one a line; none with a "/").
HiddenNames ParseHiddenNames(QByteArrayView text);

// Fills `item` (all but seq) for the entry `name` of the open directory
// `dirFd`; a link takes its target's details. False when the entry is gone
// or cannot be looked at.
bool StatEntry(int dirFd, const char* name, NameStore& names, FolderItem& item);

// What ListDirectory returns when the directory was read but its entries
// could not be looked at (read permission without execute permission).
constexpr int kEntriesDenied = -1;

// Lists the directory `path` into `out`, numbering items from `out.size()`.
// `progress` is called every few entries with the number listed so far; it
// may hand items on. Returns 0 or the errno of the failure (opening or
// reading the directory) or kEntriesDenied; a cancelled listing returns
// ECANCELED. Paths longer than PATH_MAX are walked from "/".
//
// Hidden items (a name with a leading dot or in `hiddenNames`) carry the
// Hidden flag; when the options do not show them and `apart` is given, they
// go there (unnumbered) instead of into `out`.
int ListDirectory(const QByteArray& path, const ListOptions& options, NameStore& names,
                  FolderRows& out, const std::atomic<bool>& cancel,
                  const std::function<void()>& progress = {},
                  const HiddenNames* hiddenNames = nullptr, FolderRows* apart = nullptr);

// The Desktop's own items, Home and Computer, appended to `out`.
void AddDesktopItems(NameStore& names, FolderRows& out);

// The volumes of the Computer folder as items (mode = index in `volumes`).
void AddVolumeItems(const std::vector<VolumeInfo>& volumes, NameStore& names, FolderRows& out);

// A message for a listing that failed with `error` (an errno value or
// kEntriesDenied).
QString ListingErrorMessage(const QString& folder, int error);

// Tests only: every look at an entry fails with `error` (0: none), as it
// does in a folder without execute permission, also for root.
void SetEntryStatFailureForTesting(int error);
