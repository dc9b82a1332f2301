// Layout presets, equal sizing and the coupling of column widths, on the
// real window (offscreen).
#include <QtTest>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Registry.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

namespace {

// Sizes of the 2x3 layout after equal sizing of the composed 913 x 671 client
// area: columns 302, 302, 303 and rows 334, 334.
constexpr int kW = 302, kW3 = 303, kH = 334;

void RunPreset(TMain* m, const QString& caption) {
  if (caption == u"1x1") m->N1x1Click(nullptr);
  else if (caption == u"1x2") m->N1x2Click(nullptr);
  else if (caption == u"1x3") m->N1x3Click(nullptr);
  else if (caption == u"2x2") m->N2x2Click(nullptr);
  else if (caption == u"2x3") m->N2x3Click(nullptr);
  else QTest::qFail("unknown preset", __FILE__, __LINE__);
}

QString AlignName(TAlign a) {
  switch (a) {
    case alTop: return "top";
    case alLeft: return "left";
    case alClient: return "client";
    default: return "other";
  }
}

}  // namespace

class TestLayout : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void transitions_data();
  void transitions();
  void sameLayoutAgainChangesNothing_data();
  void sameLayoutAgainChangesNothing();
  void autosize_data();
  void autosize();
  void autosizeSurvivesALayoutRoundTrip();
  void splitterDragCouplesRows_data();
  void splitterDragCouplesRows();
  void rowSplitterMovesOnlyTheTopRow();
  void windowResizeChangesOnlyTheLastColumn();
  void hiddenRowFollowsCoupling();
  void activation_data();
  void activation();

 private:
  std::unique_ptr<TMain> main_;
};

void TestLayout::init() {
  // The composed client area, shared equally as the creation handler does.
  main_ = std::make_unique<TMain>(nullptr);
  Main = main_.get();
  main_->AutosizePanes();
  main_->StorePaneSizes();
}

void TestLayout::cleanup() {
  main_.reset();
  Main = nullptr;
}

// Each row: presets chosen in order, then the expected client size, the
// widths of HP11..HP23 and heights of VP01, VP02 (-1: not checked, for a
// hidden panel) and the alignment of the shown panels.
void TestLayout::transitions_data() {
  QTest::addColumn<QStringList>("presets");
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QList<int>>("widths");
  QTest::addColumn<QList<int>>("heights");
  QTest::addColumn<QStringList>("aligns");  // "HP11=left" ...

  QTest::newRow("2x3 -> 1x1") << QStringList{"1x1"} << QSize(kW, kH)
                              << QList<int>{kW, -1, -1, -1, -1, -1} << QList<int>{kH, -1}
                              << QStringList{"VP01=client", "HP11=client"};
  QTest::newRow("2x3 -> 1x1 -> 2x3")
      << QStringList{"1x1", "2x3"} << QSize(913, 671) << QList<int>{kW, kW, kW3, kW, kW, kW3}
      << QList<int>{kH, kH}
      << QStringList{"VP01=top", "VP02=client", "HP11=left", "HP12=left", "HP13=client",
                     "HP21=left", "HP22=left", "HP23=client"};
  QTest::newRow("2x3 -> 1x3") << QStringList{"1x3"} << QSize(913, kH)
                              << QList<int>{kW, kW, kW3, -1, -1, -1} << QList<int>{kH, -1}
                              << QStringList{"VP01=client", "HP11=left", "HP12=left",
                                             "HP13=client"};
  QTest::newRow("2x3 -> 1x2") << QStringList{"1x2"} << QSize(kW + 3 + kW, kH)
                              << QList<int>{kW, kW, -1, -1, -1, -1} << QList<int>{kH, -1}
                              << QStringList{"VP01=client", "HP11=left", "HP12=client"};
  QTest::newRow("2x3 -> 2x2") << QStringList{"2x2"} << QSize(kW + 3 + kW, 671)
                              << QList<int>{kW, kW, -1, kW, kW, -1} << QList<int>{kH, kH}
                              << QStringList{"VP01=top", "VP02=client", "HP11=left",
                                             "HP12=client", "HP21=left", "HP22=client"};
  // HP13 and HP23 come back: the window grows by HS12 + HP13's remembered width.
  QTest::newRow("2x2 -> 2x3") << QStringList{"2x2", "2x3"} << QSize(913, 671)
                              << QList<int>{kW, kW, kW3, kW, kW, kW3} << QList<int>{kH, kH}
                              << QStringList{"HP12=left", "HP13=client", "HP22=left",
                                             "HP23=client"};
  QTest::newRow("1x3 -> 2x3") << QStringList{"1x3", "2x3"} << QSize(913, 671)
                              << QList<int>{kW, kW, kW3, kW, kW, kW3} << QList<int>{kH, kH}
                              << QStringList{"VP01=top", "VP02=client"};
  QTest::newRow("1x1 -> 1x2 -> 1x3 -> 2x2 -> 2x3")
      << QStringList{"1x1", "1x2", "1x3", "2x2", "2x3"} << QSize(913, 671)
      << QList<int>{kW, kW, kW3, kW, kW, kW3} << QList<int>{kH, kH} << QStringList{};
}

void TestLayout::transitions() {
  QFETCH(QStringList, presets);
  QFETCH(QSize, client);
  QFETCH(QList<int>, widths);
  QFETCH(QList<int>, heights);
  QFETCH(QStringList, aligns);
  TMain* m = main_.get();
  for (const QString& p : presets) RunPreset(m, p);
  QCOMPARE(QSize(m->ClientWidth(), m->ClientHeight()), client);
  TPanel* const hps[6] = {m->HP11, m->HP12, m->HP13, m->HP21, m->HP22, m->HP23};
  for (int i = 0; i < 6; ++i)
    if (widths[i] >= 0) QCOMPARE(hps[i]->Width(), widths[i]);
  if (heights[0] >= 0) QCOMPARE(m->VP01->Height(), heights[0]);
  if (heights[1] >= 0) QCOMPARE(m->VP02->Height(), heights[1]);
  for (const QString& a : aligns) {
    const QStringList kv = a.split(u'=');
    auto* c = m->findChild<TControl*>(kv[0]);
    QCOMPARE(AlignName(c->Align()), kv[1]);
  }
  // Every shown row reads HPr1, HSr1, HPr2, HSr2, HPr3 from left to right.
  for (auto [a, s, b] : {std::tuple{m->HP11, m->HS11, m->HP12}, {m->HP12, m->HS12, m->HP13},
                         {m->HP21, m->HS21, m->HP22}, {m->HP22, m->HS22, m->HP23}}) {
    if (!a->Visible() || !s->Visible() || !b->Visible() || !a->parentWidget()->isVisibleTo(m))
      continue;
    QCOMPARE(s->Left(), a->Left() + a->Width());
    QCOMPARE(b->Left(), s->Left() + s->Width());
  }
  if (m->VS01->Visible()) {
    QCOMPARE(m->VS01->Top(), m->VP01->Height());
    QCOMPARE(m->VP02->Top(), m->VP01->Height() + m->VS01->Height());
  }
  QCOMPARE(m->GetLayout(), QStringList({"1x1", "1x2", "1x3", "2x2", "2x3"}).indexOf(presets.last()));
}

void TestLayout::sameLayoutAgainChangesNothing_data() {
  QTest::addColumn<QString>("preset");
  for (const char* p : {"1x1", "1x2", "1x3", "2x2", "2x3"}) QTest::newRow(p) << QString(p);
}

void TestLayout::sameLayoutAgainChangesNothing() {
  QFETCH(QString, preset);
  TMain* m = main_.get();
  RunPreset(m, preset);
  auto snapshot = [m] {
    QList<int> v{m->ClientWidth(), m->ClientHeight()};
    const std::initializer_list<TControl*> all = {m->HP11, m->HP12, m->HP13, m->HP21, m->HP22,
                                                  m->HP23, m->VP01, m->VP02, m->HS11, m->HS12,
                                                  m->HS21, m->HS22, m->VS01};
    for (TControl* c : all)
      v << c->Left() << c->Top() << c->Width() << c->Height() << int(c->Tag()) << c->Visible()
        << c->Align();
    return v;
  };
  const QList<int> before = snapshot();
  RunPreset(m, preset);
  QCOMPARE(snapshot(), before);
}

void TestLayout::autosize_data() {
  QTest::addColumn<QString>("preset");
  QTest::addColumn<int>("layout");  // the value given to Layout before "Autosize"
  QTest::addColumn<QList<int>>("columns");
  QTest::addColumn<QList<int>>("rows");
  QTest::newRow("1x3") << "1x3" << 2 << QList<int>{302, 302, 303} << QList<int>{};
  QTest::newRow("2x3") << "2x3" << 4 << QList<int>{302, 302, 303} << QList<int>{334, 334};
  QTest::newRow("1x2") << "1x2" << 1 << QList<int>{455, 455} << QList<int>{};
  QTest::newRow("2x2") << "2x2" << 3 << QList<int>{455, 455} << QList<int>{334, 334};
}

void TestLayout::autosize() {
  QFETCH(QString, preset);
  QFETCH(QList<int>, columns);
  QFETCH(QList<int>, rows);
  TMain* m = main_.get();
  RunPreset(m, preset);
  // Make the columns uneven, then bring the client area to 913 x 671.
  m->HP11->SetWidth(200);
  if (m->VS01->Visible()) m->VP01->SetHeight(250);
  m->SetClientWidth(913);
  m->SetClientHeight(671);
  m->MIAutosizeClick(m->MIAutosize);
  TPanel* const top[3] = {m->HP11, m->HP12, m->HP13};
  TPanel* const bottom[3] = {m->HP21, m->HP22, m->HP23};
  for (int i = 0; i < columns.size(); ++i) {
    QCOMPARE(top[i]->Width(), columns[i]);
    if (!rows.isEmpty()) QCOMPARE(bottom[i]->Width(), columns[i]);
  }
  if (!rows.isEmpty()) {
    QCOMPARE(m->VP01->Height(), rows[0]);
    QCOMPARE(m->VP02->Height(), rows[1]);
  }
}

void TestLayout::autosizeSurvivesALayoutRoundTrip() {
  TMain* m = main_.get();
  m->HS11->DragBy(60);
  m->MIAutosizeClick(nullptr);
  m->N1x2Click(nullptr);
  m->N2x3Click(nullptr);
  QCOMPARE(m->HP11->Width(), kW);
  QCOMPARE(m->HP12->Width(), kW);
  QCOMPARE(m->HP13->Width(), kW3);
}

void TestLayout::splitterDragCouplesRows_data() {
  QTest::addColumn<QString>("splitter");
  QTest::addColumn<int>("delta");
  QTest::addColumn<QList<int>>("widths");  // columns 1..3 in both rows
  QTest::newRow("HS11 right") << "HS11" << 40 << QList<int>{kW + 40, kW, kW3 - 40};
  QTest::newRow("HS21 left") << "HS21" << -50 << QList<int>{kW - 50, kW, kW3 + 50};
  QTest::newRow("HS12 left") << "HS12" << -40 << QList<int>{kW, kW - 40, kW3 + 40};
  QTest::newRow("HS22 right") << "HS22" << 30 << QList<int>{kW, kW + 30, kW3 - 30};
}

void TestLayout::splitterDragCouplesRows() {
  QFETCH(QString, splitter);
  QFETCH(int, delta);
  QFETCH(QList<int>, widths);
  TMain* m = main_.get();
  m->findChild<TSplitter*>(splitter)->DragBy(delta);
  QCOMPARE((QList<int>{m->HP11->Width(), m->HP12->Width(), m->HP13->Width()}), widths);
  QCOMPARE((QList<int>{m->HP21->Width(), m->HP22->Width(), m->HP23->Width()}), widths);
  QCOMPARE(m->HP12->Left(), m->HP22->Left());
  QCOMPARE(m->HP13->Left(), m->HP23->Left());
}

void TestLayout::rowSplitterMovesOnlyTheTopRow() {
  TMain* m = main_.get();
  m->VS01->DragBy(-34);
  QCOMPARE(m->VP01->Height(), kH - 34);
  QCOMPARE(m->VP02->Height(), kH + 34);
  QCOMPARE(m->HP11->Width(), kW);
  QCOMPARE(m->HP21->Width(), kW);
}

void TestLayout::windowResizeChangesOnlyTheLastColumn() {
  TMain* m = main_.get();
  m->SetClientWidth(1013);
  m->SetClientHeight(771);
  QCOMPARE((QList<int>{m->HP11->Width(), m->HP12->Width(), m->HP13->Width()}),
           (QList<int>{kW, kW, kW3 + 100}));
  QCOMPARE(m->HP23->Width(), kW3 + 100);
  QCOMPARE(m->VP01->Height(), kH);
  QCOMPARE(m->VP02->Height(), kH + 100);
  // Tags stay as they were until the next preset.
  QCOMPARE(int(m->HP13->Tag()), kW3);
}

void TestLayout::hiddenRowFollowsCoupling() {
  TMain* m = main_.get();
  m->N1x2Click(nullptr);
  m->SetClientWidth(m->ClientWidth() + 40);  // HP12 is the client column now
  QCOMPARE(m->HP12->Width(), kW + 40);
  QCOMPARE(m->HP22->Width(), kW + 40);
  m->HS11->DragBy(-20);
  QCOMPARE(m->HP21->Width(), kW - 20);
}

void TestLayout::activation_data() {
  QTest::addColumn<QString>("preset");
  QTest::addColumn<QList<bool>>("active");
  QTest::newRow("1x1") << "1x1" << QList<bool>{1, 0, 0, 0, 0, 0};
  QTest::newRow("1x2") << "1x2" << QList<bool>{1, 1, 0, 0, 0, 0};
  QTest::newRow("1x3") << "1x3" << QList<bool>{1, 1, 1, 0, 0, 0};
  QTest::newRow("2x2") << "2x2" << QList<bool>{1, 1, 0, 1, 1, 0};
  QTest::newRow("2x3") << "2x3" << QList<bool>{1, 1, 1, 1, 1, 1};
}

void TestLayout::activation() {
  QFETCH(QString, preset);
  QFETCH(QList<bool>, active);
  TMain* m = main_.get();
  RunPreset(m, preset);
  TVirtualExplorerListviewEx* const lvs[6] = {m->LV11, m->LV12, m->LV13,
                                              m->LV21, m->LV22, m->LV23};
  for (int i = 0; i < 6; ++i) QCOMPARE(lvs[i]->Active(), active[i]);
}

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TestLayout test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_layout.moc"
