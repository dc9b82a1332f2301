#pragma once
// Waiting for a pane's folder model in the location tests.
#include <QByteArray>
#include <QList>
#include <QString>

class FolderModel;

// Waits for the listing started before to end; false when it did not in
// `ms`. `failure` gets the message of a failed listing.
bool WaitForListing(FolderModel& model, int ms = 20000, QString* failure = nullptr);
// The rows' shown names, top to bottom.
QStringList RowNames(const FolderModel& model);
QByteArray ReadAll(const QByteArray& path);
void WriteFile(const QByteArray& path, const QByteArray& data);
