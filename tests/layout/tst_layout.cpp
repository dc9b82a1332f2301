// Layout presets, equal sizing and the coupling of column widths, on the
// real window (offscreen).
#include <QtTest>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "mainwindow/Registry.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

namespace {

// Sizes of the 2x3 layout after equal sizing of the composed 913 x 671 client
// area: columns 302, 302, 303 and rows 334, 334.
constexpr int kW = 302, kW3 = 303, kH = 334;

// A preset's caption, "width=N" for the user narrowing or widening the
// window to a client width of N, or "HP12=N" for a width the settings file
// gives a column panel (Tag and Width).
void RunPreset(TMain* m, const QString& caption) {
  if (caption.startsWith(u"width=")) {
    m->SetClientWidth(caption.mid(6).toInt());
  } else if (caption.startsWith(u"HP")) {
    auto* hp = m->findChild<TPanel*>(caption.left(4));
    hp->SetTag(caption.mid(5).toInt());
    hp->SetWidth(caption.mid(5).toInt());
  } else if (caption == u"1x1")
    m->N1x1Click(nullptr);
  else if (caption == u"1x2")
    m->N1x2Click(nullptr);
  else if (caption == u"1x3")
    m->N1x3Click(nullptr);
  else if (caption == u"2x2")
    m->N2x2Click(nullptr);
  else if (caption == u"2x3")
    m->N2x3Click(nullptr);
  else
    QTest::qFail("unknown preset", __FILE__, __LINE__);
}

// The grid's panels and splitters, the rows and VS01 last.
QList<TControl*> GridControls(TMain* m) {
  QList<TControl*> all;
  for (const TPaneMembers& p : kPanes) all << m->*p.HP;
  for (TPanel* TMain::*row : kRows) all << m->*row;
  for (const TPaneMembers& p : kPanes)
    if (p.HS) all << m->*p.HS;
  return all << m->VS01;
}

// Each shown row reads HPr1, HSr1, HPr2, HSr2, HPr3 from left to right without
// gaps, and the window VP01, VS01, VP02 from top to bottom.
void VerifyReadingOrder(TMain* m) {
  for (const TPaneMembers& p : kPanes) {
    if (!p.HS) continue;
    TPanel* a = m->*p.HP;
    TSplitter* s = m->*p.HS;
    TPanel* b = m->*PaneAt(p.Row, p.Column + 1).HP;
    if (!a->Visible() || !s->Visible() || !b->Visible() || !a->parentWidget()->isVisibleTo(m))
      continue;
    QCOMPARE(s->Left(), a->Left() + a->Width());
    QCOMPARE(b->Left(), s->Left() + s->Width());
  }
  if (m->VS01->Visible()) {
    QCOMPARE(m->VS01->Top(), m->VP01->Height());
    QCOMPARE(m->VP02->Top(), m->VP01->Height() + m->VS01->Height());
  }
}

QString AlignName(TAlign a) {
  switch (a) {
    case alTop:
      return "top";
    case alLeft:
      return "left";
    case alClient:
      return "client";
    default:
      return "other";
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
  void splitterDragResizesOnlyTheControlBefore_data();
  void splitterDragResizesOnlyTheControlBefore();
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
      << QStringList{"VP01=top",    "VP02=client", "HP11=left", "HP12=left",
                     "HP13=client", "HP21=left",   "HP22=left", "HP23=client"};
  QTest::newRow("2x3 -> 1x3") << QStringList{"1x3"} << QSize(913, kH)
                              << QList<int>{kW, kW, kW3, -1, -1, -1} << QList<int>{kH, -1}
                              << QStringList{"VP01=client", "HP11=left", "HP12=left",
                                             "HP13=client"};
  QTest::newRow("2x3 -> 1x2") << QStringList{"1x2"} << QSize(kW + 3 + kW, kH)
                              << QList<int>{kW, kW, -1, -1, -1, -1} << QList<int>{kH, -1}
                              << QStringList{"VP01=client", "HP11=left", "HP12=client"};
  QTest::newRow("2x3 -> 2x2") << QStringList{"2x2"} << QSize(kW + 3 + kW, 671)
                              << QList<int>{kW, kW, -1, kW, kW, -1} << QList<int>{kH, kH}
                              << QStringList{"VP01=top",    "VP02=client", "HP11=left",
                                             "HP12=client", "HP21=left",   "HP22=client"};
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
  // The window narrowed below the first column leaves HP12 zero wide, and
  // 1x2 remembers that width: the zero-wide panel keeps its place before HS12.
  QTest::newRow("remembered width 0 -> 1x3")
      << QStringList{"2x2", "width=250", "1x2", "1x3"} << QSize(kW + 3 + 0 + 3 + kW3, kH)
      << QList<int>{kW, 0, kW3, -1, -1, -1} << QList<int>{kH, -1}
      << QStringList{"HP11=left", "HP12=left", "HP13=client"};
  // A saved width of 0: HP12 and HS12 share a Left, and HP12 stays first.
  QTest::newRow("saved width 0 -> 2x3")
      << QStringList{"HP12=0", "2x3"} << QSize(913, 671)
      << QList<int>{kW, 0, kW + kW3, kW, 0, kW + kW3} << QList<int>{kH, kH}
      << QStringList{"HP12=left", "HP22=left"};
  QTest::newRow("saved width 0 -> 1x3")
      << QStringList{"HP12=0", "1x3"} << QSize(913, kH) << QList<int>{kW, 0, kW + kW3, -1, -1, -1}
      << QList<int>{kH, -1} << QStringList{"HP12=left", "HP13=client"};
  QTest::newRow("remembered width 0 -> 2x3")
      << QStringList{"2x2", "width=250", "1x2", "2x3"} << QSize(kW + 3 + 0 + 3 + kW3, 671)
      << QList<int>{kW, 0, kW3, kW, 0, kW3} << QList<int>{kH, kH}
      << QStringList{"HP12=left", "HP22=left"};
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
  for (const TPaneMembers& p : kPanes) {
    const int w = widths[(p.Row - 1) * 3 + p.Column - 1];
    if (w >= 0) QCOMPARE((m->*p.HP)->Width(), w);
  }
  if (heights[0] >= 0) QCOMPARE(m->VP01->Height(), heights[0]);
  if (heights[1] >= 0) QCOMPARE(m->VP02->Height(), heights[1]);
  for (const QString& a : aligns) {
    const QStringList kv = a.split(u'=');
    auto* c = m->findChild<TControl*>(kv[0]);
    QCOMPARE(AlignName(c->Align()), kv[1]);
  }
  VerifyReadingOrder(m);
  if (QTest::currentTestFailed()) return;
  QStringList presetsOnly = presets.filter(QRegularExpression("^\\dx\\d$"));
  QCOMPARE(m->GetLayout(),
           QStringList({"1x1", "1x2", "1x3", "2x2", "2x3"}).indexOf(presetsOnly.last()));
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
    for (TControl* c : GridControls(m))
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
  for (int i = 0; i < columns.size(); ++i) {
    QCOMPARE((m->*PaneAt(1, i + 1).HP)->Width(), columns[i]);
    if (!rows.isEmpty()) QCOMPARE((m->*PaneAt(2, i + 1).HP)->Width(), columns[i]);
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

// Every shown splitter of every layout, dragged a little and as far as it
// goes both ways; also after a column was narrowed to nothing.
void TestLayout::splitterDragResizesOnlyTheControlBefore_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("splitter");
  QTest::addColumn<int>("delta");
  const std::pair<const char*, QStringList> scenarios[] = {
      {"1x2", {"1x2"}},
      {"1x3", {"1x3"}},
      {"2x2", {"2x2"}},
      {"2x3", {"2x3"}},
      {"1x1 then 2x3", {"1x1", "2x3"}},
      {"column 2 narrowed to 0, 1x3", {"2x2", "width=250", "1x2", "1x3"}},
      {"column 2 narrowed to 0, 2x3", {"2x2", "width=250", "1x2", "2x3"}},
      {"column 1 narrowed to 0, 2x2", {"1x1", "width=0", "2x2"}},
      {"saved width 0, 2x3", {"HP12=0", "2x3"}},
  };
  for (const auto& [name, steps] : scenarios) {
    const QString last = steps.last();
    const int rows = last[0].digitValue(), columns = last[2].digitValue();
    QStringList splitters;
    for (const TPaneMembers& p : kPanes)
      if (p.HS && p.Row <= rows && p.Column < columns)
        splitters << QStringLiteral("HS%1%2").arg(p.Row).arg(p.Column);
    if (rows == 2) splitters << "VS01";
    for (const QString& splitter : splitters)
      for (int delta : {40, -40, 2000, -2000})
        QTest::addRow("%s, %s %+d", name, qPrintable(splitter), delta)
            << steps << splitter << delta;
  }
}

void TestLayout::splitterDragResizesOnlyTheControlBefore() {
  QFETCH(QStringList, steps);
  QFETCH(QString, splitter);
  QFETCH(int, delta);
  TMain* m = main_.get();
  for (const QString& step : steps) RunPreset(m, step);
  auto* s = m->findChild<TSplitter*>(splitter);
  const bool vertical = s == m->VS01;
  // The control before it in the row (or the top row), and the row's
  // client-aligned control that takes the rest.
  TControl* before = vertical ? static_cast<TControl*>(m->VP01)
                              : m->*PaneAt(splitter[2].digitValue(), splitter[3].digitValue()).HP;
  TControl* client = vertical ? static_cast<TControl*>(m->VP02) : nullptr;
  QList<int> widths;
  for (const TPaneMembers& p : kPanes) {
    widths << (m->*p.HP)->Width();
    if (!client && (m->*p.HP)->parentWidget() == before->parentWidget() &&
        (m->*p.HP)->Align() == alClient)
      client = m->*p.HP;
  }
  QVERIFY(client);
  const int size = vertical ? before->Height() : before->Width();

  s->DragBy(delta);

  const int after = vertical ? before->Height() : before->Width();
  const int rest = vertical ? client->Height() : client->Width();
  if (delta == 2000)
    QCOMPARE(rest, 30);  // MinSize left to the client
  else if (delta == -2000)
    QCOMPARE(after, 30);
  else
    QCOMPARE(after, std::max(30, size + delta));
  for (const TPaneMembers& p : kPanes) {
    if (p.HS) QCOMPARE((m->*p.HS)->Width(), 3);
    // Only the column before the splitter and the rows' last columns change
    // width, each with its partner in the other row.
    const bool partner = !vertical && p.Column == splitter[3].digitValue();
    const bool last = (m->*p.HP)->Align() == alClient ||
                      (m->*PaneAt(3 - p.Row, p.Column).HP)->Align() == alClient;
    if (!partner && !last) QCOMPARE((m->*p.HP)->Width(), widths[(p.Row - 1) * 3 + p.Column - 1]);
  }
  QCOMPARE(m->VS01->Height(), 3);
  // The rows still line up.
  QCOMPARE(m->HP11->Width(), m->HP21->Width());
  QCOMPARE(m->HP12->Width(), m->HP22->Width());
  if (m->VP02->Visible()) QCOMPARE(m->HS11->Left(), m->HS21->Left());
  if (m->VP02->Visible() && m->HS12->Visible()) QCOMPARE(m->HS12->Left(), m->HS22->Left());
  VerifyReadingOrder(m);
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
  for (size_t i = 0; i < kPanes.size(); ++i) QCOMPARE((m->*kPanes[i].LV)->Active(), active[i]);
}

#include "TestMain.h"
HEXAPANE_TEST_MAIN(TestLayout)

#include "tst_layout.moc"
