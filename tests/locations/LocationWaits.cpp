/*
 * Waits for a pane's folder listing by running the event loop until a signal or the deadline, and
 * reads rows and files back for comparison.
 */
#include "LocationWaits.h"

#include <QFile>
#include <QSignalSpy>

#include "platform/shell/model/FolderModel.h"

bool WaitForListing(FolderModel& model, int ms, QString* failure) {
  QSignalSpy done(&model, &FolderModel::loadFinished);
  QSignalSpy failed(&model, &FolderModel::loadFailed);
  // A listing that has ended sends no further signal, so waiting here would use up the whole `ms`.
  if (!model.IsLoading()) return true;
  QElapsedTimer clock;
  // Short waits let a failure or the deadline end the loop without a loadFinished.
  clock.start();
  while (done.isEmpty() && failed.isEmpty() && clock.elapsed() < ms) done.wait(50);
  if (!failed.isEmpty() && failure) *failure = failed.last().at(0).toString();
  return !done.isEmpty();
}

QStringList RowNames(const FolderModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row) names << model.index(row, 0).data().toString();
  return names;
}

QByteArray ReadAll(const QByteArray& path) {
  QFile f(QFile::decodeName(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteFile(const QByteArray& path, const QByteArray& data) {
  QFile f(QFile::decodeName(path));
  if (f.open(QIODevice::WriteOnly)) f.write(data);
}
