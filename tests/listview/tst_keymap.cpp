// The keymap: a key belongs to one command, presets, and the differences
// from the preset that the settings file keeps.
#include <QtTest>

#include "platform/shell/view/KeyMap.h"

namespace {

// Each call builds a new table, so a test can change one map and compare it with an untouched one.
// OpenWithEditor starts with no key, which covers the empty list. The presets test relies on
// Rename having F2 here.
KeyMap Map() {
  return KeyMap(
      {{"CopyToTargetKey", "Copy to the target pane", true, {QKeySequence("Ctrl+Shift+C")}},
       {"MoveToTargetKey", "Move to the target pane", true, {QKeySequence("Ctrl+Shift+X")}},
       {"NextPaneKey", "The next pane", true, {QKeySequence("F6")}},
       {"Refresh", "Read the folder again", false, {QKeySequence("F5")}},
       {"Rename", "Rename", false, {QKeySequence("F2")}},
       {"NewFolder", "New folder", false, {QKeySequence("Ctrl+Shift+N")}},
       {"OpenWithEditor", "Editor", false, {}}});
}

// An empty text means no key at all. It is answered here, so the result is an empty list whatever
// listFromString makes of an empty string. A semicolon parts two keys: "F2; Ctrl+R" gives a list
// of two.
QList<QKeySequence> Keys(const QString& text) {
  return text.isEmpty() ? QList<QKeySequence>() : QKeySequence::listFromString(text);
}

}  // namespace

class TestKeyMap : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test pairs the slots by name: setKeys_data fills a table, then setKeys runs once for each
  // row and reads its cells with QFETCH.
  void setKeys_data();
  void setKeys();
  void presets_data();
  void presets();
  void extraKeysRoundTrip();
  void storedConflictIsLeftOut();
};

void TestKeyMap::setKeys_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<QString>("why");  // part of the refusal
  QTest::newRow("a free key") << "Rename"
                              << "F2; Ctrl+R" << true << "";
  // F5 is the default key of Refresh. The refusal has to name the holder by its caption, "Read the
  // folder again", not by its id.
  QTest::newRow("another command's key") << "Rename"
                                         << "F5" << false << "Read the folder again";
  // The two commands differ in the bool of the table, yet a key may not be shared between them
  // either.
  QTest::newRow("a window key for a list command") << "Refresh"
                                                   << "F6" << false << "The next pane";
  // A command's own key must not count as taken, or setting the same keys again would fail.
  QTest::newRow("its own key again") << "Refresh"
                                     << "F5" << true << "";
  QTest::newRow("no key at all") << "Refresh"
                                 << "" << true << "";
  // The comma makes one sequence of two strokes, unlike the semicolon, which makes two keys. Such
  // a sequence is refused.
  QTest::newRow("two keys in a row") << "Rename"
                                     << "Ctrl+K, Ctrl+R" << false << "one key";
  QTest::newRow("no such command") << "Fly"
                                   << "F9" << false << "Fly";
}

void TestKeyMap::setKeys() {
  QFETCH(QString, id);
  QFETCH(QString, keys);
  QFETCH(bool, ok);
  QFETCH(QString, why);
  KeyMap map = Map();
  // Read before SetKeys, so that a refusal can be compared with it. For the unknown id "Fly" this
  // also requires Keys to give the same answer before and after.
  const QList<QKeySequence> before = map.Keys(id);
  QString said;
  QCOMPARE(map.SetKeys(id, Keys(keys), &said), ok);
  if (ok) {
    QCOMPARE(map.Keys(id), Keys(keys));
  } else {
    QVERIFY2(said.contains(why), qPrintable(said));
    QCOMPARE(map.Keys(id), before);  // a refusal changes nothing
  }
  // Never two commands with one key.
  QSet<QKeySequence> seen;
  // Runs after accepted and refused changes alike: a key already in the set means that two
  // commands hold it, or one command holds it twice.
  for (const KeyCommand& c : map.Commands())
    for (const QKeySequence& k : map.Keys(c.id)) {
      QVERIFY(!seen.contains(k));
      seen.insert(k);
    }
}

void TestKeyMap::presets_data() {
  QTest::addColumn<QString>("preset");
  QTest::addColumn<QString>("id");
  QTest::addColumn<QString>("keys");
  QTest::newRow("desktop copy") << "Desktop"
                                << "CopyToTargetKey"
                                << "Ctrl+Shift+C";
  QTest::newRow("desktop refresh") << "Desktop"
                                   << "Refresh"
                                   << "F5";
  QTest::newRow("commander copy") << "Commander"
                                  << "CopyToTargetKey"
                                  << "F5";
  QTest::newRow("commander move") << "Commander"
                                  << "MoveToTargetKey"
                                  << "F6";
  // Commander gives F5 to the copy command and F6 to the move, so Refresh and NextPaneKey, which
  // hold them by default, must get others.
  QTest::newRow("commander refresh moves") << "Commander"
                                           << "Refresh"
                                           << "Ctrl+R";
  QTest::newRow("commander next pane") << "Commander"
                                       << "NextPaneKey"
                                       << "Tab";
  QTest::newRow("commander new folder") << "Commander"
                                        << "NewFolder"
                                        << "F7";
  QTest::newRow("commander editor") << "Commander"
                                    << "OpenWithEditor"
                                    << "F4";
  QTest::newRow("commander rename stays") << "Commander"
                                          << "Rename"
                                          << "F2";
  QTest::newRow("unknown preset is desktop") << "Other"
                                             << "CopyToTargetKey"
                                             << "Ctrl+Shift+C";
}

void TestKeyMap::presets() {
  QFETCH(QString, preset);
  QFETCH(QString, id);
  QFETCH(QString, keys);
  KeyMap map = Map();
  // Ctrl+E differs from the F2 that both presets give Rename, so the check below fails if
  // ApplyPreset leaves the change in place.
  QVERIFY(map.SetKeys("Rename", {QKeySequence("Ctrl+E")}));
  map.ApplyPreset(preset);
  QCOMPARE(map.Keys(id), Keys(keys));
  // A preset drops what the user changed.
  QCOMPARE(map.Keys("Rename"), QList<QKeySequence>{QKeySequence("F2")});
  // Differences are counted from the preset in force, not from the table's defaults. Under
  // Commander, Refresh has Ctrl+R instead of F5, and still nothing is extra.
  QVERIFY(map.ExtraKeys().isEmpty());
}

void TestKeyMap::extraKeysRoundTrip() {
  KeyMap map = Map();
  map.ApplyPreset(KeyMap::CommanderPreset());
  // Two commands trade keys; a third loses its own.
  QVERIFY(map.SetKeys("Rename", {}));
  // The order matters. Rename must let go of F2 first, or this is refused; taking F2 frees F7,
  // which the next call gives to Rename.
  QVERIFY(map.SetKeys("NewFolder", {QKeySequence("F2")}));
  QVERIFY(map.SetKeys("Rename", {QKeySequence("F7"), QKeySequence("Shift+F6")}));
  QVERIFY(map.SetKeys("OpenWithEditor", {}));
  const QMap<QString, QString> extra = map.ExtraKeys();
  // QMap keeps its keys sorted, hence the alphabetical order.
  QCOMPARE(extra.keys(), (QStringList{"NewFolder", "OpenWithEditor", "Rename"}));
  // An empty text records that the preset's F4 was taken away. A missing entry would also give an
  // empty QString here, so the list of keys above is what proves that the entry exists.
  QCOMPARE(extra.value("OpenWithEditor"), QString());
  KeyMap restored = Map();
  // NewFolder comes first in the map and wants F2 while the preset still gives it to Rename.
  // Restoring entry by entry with SetKeys would be refused there, so Restore has to cope with
  // trades.
  QVERIFY(restored.Restore(map.Preset(), extra).isEmpty());
  for (const KeyCommand& c : map.Commands()) QCOMPARE(restored.Keys(c.id), map.Keys(c.id));
  // Nothing stored: the defaults, as a file without keys gives.
  KeyMap fresh = Map();
  fresh.Restore(KeyMap::DesktopPreset(), {});
  for (const KeyCommand& c : fresh.Commands()) QCOMPARE(fresh.Keys(c.id), c.defaults);
}

void TestKeyMap::storedConflictIsLeftOut() {
  KeyMap map = Map();
  // An edited file gives F6, the next pane's, to Rename as well.
  const QStringList refused = map.Restore(KeyMap::DesktopPreset(), {{"Rename", "F6; Ctrl+E"}});
  // The command is reported although one of its two keys was accepted.
  QCOMPARE(refused, QStringList{"Rename"});
  // Just the clashing key is dropped. The stored list still replaces the default, so F2 does not
  // come back.
  QCOMPARE(map.Keys("Rename"), QList<QKeySequence>{QKeySequence("Ctrl+E")});
  QCOMPARE(map.CommandOf(QKeySequence("F6")), QStringLiteral("NextPaneKey"));
}

#include "TestMain.h"
// The class has Q_OBJECT and is defined in a .cpp file, so the moc output must be included after
// it.
HEXAPANE_TEST_MAIN(TestKeyMap)
#include "tst_keymap.moc"
