#pragma once
// Listing a location through GIO, on a worker: the same FolderItems as the
// local lister gives, with what they do not hold in a LocationEntryTable.
// Each call blocks its worker only; a cancel flag raised cancels the GIO
// call under way (GioPrivate.h's CancelLink), so a dead server holds up no
// one who has moved on.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>

#include "platform/shell/locations/LocationEntries.h"
#include "platform/shell/model/FolderItem.h"
#include "platform/shell/model/FolderLister.h"

// The error of a location that must be mounted before it can be listed.
constexpr int kLocationNotMounted = -1002;

// Lists the folder `uri` into `out` as ListDirectory lists a directory
// (numbering from `out.size()`, `progress` every few entries, hidden items
// to `apart` when they are not shown). Returns 0 or an errno value (or
// kLocationNotMounted), and GIO's own words for the failure in `errorText`.
int ListLocation(const QByteArray& uri, const ListOptions& options, NameStore& names,
                 FolderRows& out, LocationEntryTable* entries, const std::atomic<bool>& cancel,
                 const std::function<void()>& progress, FolderRows* apart, QString* errorText);

// Looks at the item `rawName` of the folder `uri` again: true with `item`
// filled when it is there.
bool StatLocationEntry(const QByteArray& uri, const QByteArray& rawName, NameStore& names,
                       FolderItem& item, LocationEntryTable* entries);

// "The server … does not answer" and the like: a listing's failure in a
// sentence that names the folder.
QString LocationErrorMessage(const QString& shownFolder, const QString& errorText, int error);
