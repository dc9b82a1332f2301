// Rows painted before the type database is read: files show a generic icon
// and no type, folders their own; when the database is read, the rows that
// were shown so are told to paint again and show their real icons and types.
#include <QIcon>
#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "CheckedModel.h"
#include "TestTree.h"
#include "platform/shell/core/FileTypeCache.h"
#include "platform/shell/core/IconProvider.h"
#include "platform/shell/model/FolderModel.h"

namespace {

// Holds the reading of the type database until Open().
struct Gate {
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  void Wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [this] { return open; });
  }
  void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
};

Gate g_gate;

}  // namespace

class TestTypesArrive : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    FileTypes::SetLoadGateForTests([] { g_gate.Wait(); });
  }
  void cleanupTestCase() { g_gate.Open(); }
  void genericUntilTypesArrive();
};

void TestTypesArrive::genericUntilTypesArrive() {
  TestTree t;
  t.Dir("sub");
  t.File("a.png");
  t.File("b.txt");
  CheckedModel m;
  QVERIFY(LoadFolder(m, t.Path()));
  QVERIFY_CONSISTENT(m);
  QCOMPARE(m.rowCount(), 3);
  QVERIFY(!FileTypes::IsLoaded());
  const auto iconName = [&](int row) {
    return m.index(row, 0).data(Qt::DecorationRole).value<QIcon>().name();
  };
  // Folders are known from the listing; files wait for their types.
  QCOMPARE(m.index(0, 2).data().toString(), QStringLiteral("Folder"));
  QCOMPARE(iconName(0), FileTypeIcon(FileTypes::kFolder).name());
  QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
  for (int row : {1, 2}) {
    QCOMPARE(m.index(row, 2).data().toString(), QString());
    QCOMPARE(iconName(row), QStringLiteral("text-x-generic"));
  }
  QVERIFY(changed.isEmpty());

  g_gate.Open();
  QVERIFY(changed.wait());
  QVERIFY_CONSISTENT(m);
  QCOMPARE(changed.size(), 1);
  QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
  QCOMPARE(changed[0][1].value<QModelIndex>().row(), 2);
  QCOMPARE(changed[0][1].value<QModelIndex>().column(), m.columnCount() - 1);
  const QList<int> roles = changed[0][2].value<QList<int>>();
  QVERIFY(roles.contains(Qt::DecorationRole) && roles.contains(Qt::DisplayRole));
  QCOMPARE(m.index(1, 2).data().toString(),
           FileTypes::Instance().Info(FileTypes::Instance().TypeOfFile("a.png")).comment);
  QCOMPARE(m.index(2, 2).data().toString(), QStringLiteral("plain text document"));
  QCOMPARE(iconName(1), FileTypeIcon(FileTypes::Instance().TypeOfFile("a.png")).name());
  QVERIFY(iconName(1) != QStringLiteral("text-x-generic"));
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestTypesArrive)
#include "tst_typesarrive.moc"
