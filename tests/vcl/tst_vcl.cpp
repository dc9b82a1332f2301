// The form layer: alignment, resize events, menus with radio groups,
// splitters, the error box and the integer conversion.
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "platform/vcl/Application.h"
#include "platform/vcl/Exceptions.h"
#include "platform/vcl/Form.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Panel.h"
#include "platform/vcl/Splitter.h"
#include "platform/vcl/Timer.h"

namespace {

struct Child {
  const char* name;
  TAlign align;
  int left, top, width, height;
  bool visible;
};

// A word outside this list gives alNone, so a misspelt word in a row shows up only as a wrong
// rectangle, not as an error here.
TAlign AlignOf(const QString& s) {
  if (s == u"top") return alTop;
  if (s == u"bottom") return alBottom;
  if (s == u"left") return alLeft;
  if (s == u"right") return alRight;
  if (s == u"client") return alClient;
  return alNone;
}

}  // namespace

// Qt Test runs each private slot as a test of its own; a slot whose name ends in _data fills the
// table for its namesake, which then runs once for each row. The class has no fields, so tests
// build their controls locally. A new test must be declared among these slots or it will not run.
class TestVcl : public QObject {
  Q_OBJECT
 private slots:
  void alignment_data();
  void alignment();
  void equalPositionsKeepCreationOrder();
  void hostOutlivesItsChildren_data();
  void hostOutlivesItsChildren();
  void clientAbsorbsParentResize();
  void onResizeOnlyOnRealChange();
  void onResizeWhileHidden();
  void radioGroups();
  void accessKeysAreUniquePerLevel();
  void splitterResizesControlBefore_data();
  void splitterResizesControlBefore();
  void splitterNeverResizesASplitter();
  void splitterEscCancels();
  void errorText_data();
  void errorText();
  void handlerExceptionsGoToTheBox();
  void strToInt_data();
  void strToInt();
  void formClientSizeKeepsTopLeft();
  void maximisedBeforeShownShowsMaximised();
  void timerTickRunsHandler();
};

// Each child: "name:align:left,top,width,height[:hidden]"; expected: "name=l,t,w,h".
void TestVcl::alignment_data() {
  QTest::addColumn<QStringList>("children");
  QTest::addColumn<QStringList>("expected");
  // The parent is 200 by 100. b has the smaller Top (10 against 50) and goes first although it was
  // created second; 30 + 20 leaves the client 50 high.
  QTest::newRow("tops stack by Top")
      << QStringList{"a:top:0,50,10,20", "b:top:0,10,10,30", "c:client:0,0,1,1"}
      << QStringList{"b=0,0,200,30", "a=0,30,200,20", "c=0,50,200,50"};
  // Listed out of order on purpose: by Left the order is b (0), s (100), a (120). They end at 100,
  // 103 and 143, so the client gets 200 - 143 = 57.
  QTest::newRow("lefts stack by Left")
      << QStringList{"a:left:120,0,40,10", "s:left:100,0,3,10", "b:left:0,0,100,10",
                     "c:client:0,0,1,1"}
      << QStringList{"b=0,0,100,100", "s=100,0,3,100", "a=103,0,40,100", "c=143,0,57,100"};
  // Were the hidden 50 wide panel counted, b would start at 50 and not at 0. It is left out of the
  // expected list, so its own rectangle is not checked.
  QTest::newRow("hidden child takes no space")
      << QStringList{"a:left:0,0,50,10:hidden", "b:left:60,0,30,10", "c:client:0,0,1,1"}
      << QStringList{"b=0,0,30,100", "c=30,0,170,100"};
  // The top panel takes the full width even though the left one was created first; the left one
  // then starts at 10 and is 90 high.
  QTest::newRow("top before left, client gets the rest")
      << QStringList{"l:left:0,0,20,5", "t:top:0,0,5,10", "c:client:0,0,1,1"}
      << QStringList{"t=0,0,200,10", "l=0,10,20,90", "c=20,10,180,90"};
  // The bottom panel sits at 100 - 10 = 90 over the full width; the right one at 200 - 25 = 175,
  // with only the 90 above the bottom panel as its height.
  QTest::newRow("bottom and right stack from their edges")
      << QStringList{"b:bottom:0,0,5,10", "r:right:0,0,25,5", "c:client:0,0,1,1"}
      << QStringList{"b=0,90,200,10", "r=175,0,25,90", "c=0,0,175,90"};
  // Panels that do not fit keep their width and run past the parent: 150 + 120 = 270. The client
  // starts there with width 0, where plain subtraction would give 200 - 270 = -70.
  QTest::newRow("no space left: client is empty, not negative")
      << QStringList{"a:left:0,0,150,10", "b:left:200,0,120,10", "c:client:0,0,1,1"}
      << QStringList{"a=0,0,150,100", "b=150,0,120,100", "c=270,0,0,100"};
}

void TestVcl::alignment() {
  QFETCH(QStringList, children);
  QFETCH(QStringList, expected);
  TPanel parent(nullptr);
  // Every expected rectangle in the table counts on this size.
  parent.SetBounds(0, 0, 200, 100);
  std::map<QString, TPanel*> byName;
  // Built as a design is loaded: alignment waits until everything is set.
  parent.DisableAlign();
  for (const QString& entry : children) {
    const QStringList parts = entry.split(u':');
    const QStringList b = parts[2].split(u',');
    auto* c = new TPanel(&parent, parts[0]);
    // A fourth part of any text hides the child; the word itself is not looked at.
    if (parts.size() > 3) c->SetVisible(false);
    c->SetBounds(b[0].toInt(), b[1].toInt(), b[2].toInt(), b[3].toInt());
    byName[parts[0]] = c;
  }
  // A second pass, so that every child has its bounds before the first one is aligned: the order
  // along an edge comes from those positions.
  for (const QString& entry : children)
    byName[entry.split(u':')[0]]->SetAlign(AlignOf(entry.split(u':')[1]));
  // The layout that was held back must be done when this returns, since the rectangles are read
  // straight after it without running the event loop.
  parent.EnableAlign();
  for (const QString& e : expected) {
    const QStringList kv = e.split(u'=');
    const QStringList b = kv[1].split(u',');
    TPanel* c = byName[kv[0]];
    QCOMPARE(QRect(c->Left(), c->Top(), c->Width(), c->Height()),
             QRect(b[0].toInt(), b[1].toInt(), b[2].toInt(), b[3].toInt()));
    // The control's own numbers and the geometry Qt holds for the widget must agree; either could
    // be stale alone.
    QCOMPARE(c->geometry(), QRect(b[0].toInt(), b[1].toInt(), b[2].toInt(), b[3].toInt()));
  }
}

void TestVcl::equalPositionsKeepCreationOrder() {
  // A zero-wide panel between two splitters has the Left of the splitter
  // after it; placing that splitter again must not put it first.
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 300, 50);
  // Alignment is not held back here, so each panel is placed as it is added, and the left passed
  // in decides its place among those already there.
  auto add = [&](const char* name, int left, int width) {
    auto* c = new TPanel(&parent, name);
    c->SetBounds(left, 0, width, 50);
    c->SetAlign(alLeft);
    return c;
  };
  TPanel* a = add("a", 0, 100);
  TPanel* p = add("p", 100, 0);
  TPanel* s = add("s", 100, 3);
  TPanel* b = add("b", 103, 80);
  // s already has Left 100, the same as p. The tie must be settled by age, which keeps p before s.
  s->SetLeft(100);
  QCOMPARE((QList<int>{a->Left(), p->Left(), s->Left(), b->Left()}),
           (QList<int>{0, 100, 100, 103}));
  b->SetLeft(100);  // equal to p and s, created after them: stays last
  QCOMPARE(b->Left(), 103);
  // 99 lies after a (0) and before p and s (both 100). So b takes 100 to 180, and p and s are both
  // pushed to 180.
  b->SetLeft(99);  // strictly before them
  QCOMPARE((QList<int>{b->Left(), p->Left(), s->Left()}), (QList<int>{100, 180, 180}));
}

namespace {

// A child that looks at its host while it is destroyed, as a control whose
// destructor unregisters from its container does.
class HostProbe : public TPanel {
 public:
  // seen must outlive the probe, because it is written from the destructor.
  HostProbe(QWidget* parent, int* seen) : TPanel(parent), seen_(seen) {}
  ~HostProbe() override {
    // Without a host nothing is written, so the caller's starting value stays and the test can
    // tell this case from a count of 0.
    if (ParentHost()) {
      const auto& list = ParentHost()->Controls();
      *seen_ = int(std::count(list.begin(), list.end(), this));
    }
  }

 private:
  int* seen_;
};

}  // namespace

void TestVcl::hostOutlivesItsChildren_data() {
  QTest::addColumn<bool>("form");
  QTest::newRow("panel") << false;
  QTest::newRow("form") << true;
}

void TestVcl::hostOutlivesItsChildren() {
  // Closing a window deletes its controls: each is gone before its host's
  // list of children, nested ones and splitters too (under AddressSanitizer a
  // child reaching a freed list fails here).
  QFETCH(bool, form);
  // -1 means that no probe reported. 0 would mean that the host had dropped the child from its
  // list too early.
  int seen = -1, nestedSeen = -1;
  {
    // Held as a QWidget so that both rows share the code below; its virtual destructor still
    // destroys the real type. The host dies at the end of this block, before the counts are
    // compared.
    std::unique_ptr<QWidget> host;
    if (form)
      host = std::make_unique<TForm>(nullptr);
    else
      host = std::make_unique<TPanel>(nullptr);
    auto* row = new TPanel(host.get());
    row->SetAlign(alTop);
    row->SetHeight(40);
    new TSplitter(host.get());
    new HostProbe(host.get(), &seen);
    new HostProbe(row, &nestedSeen);
    new TPanel(row);
  }
  // Exactly one: the child is still listed while it is being destroyed, and it is listed only
  // once.
  QCOMPARE(seen, 1);
  QCOMPARE(nestedSeen, 1);
}

void TestVcl::clientAbsorbsParentResize() {
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 300, 100);
  auto* l = new TPanel(&parent);
  l->SetBounds(0, 0, 120, 10);
  l->SetAlign(alLeft);
  auto* c = new TPanel(&parent);
  c->SetAlign(alClient);
  QCOMPARE(c->Width(), 180);
  // Only the client takes up the change: the left panel keeps 120, so the client grows from 180 to
  // 500 - 120 = 380.
  parent.SetWidth(500);
  QCOMPARE(l->Width(), 120);
  QCOMPARE(c->Width(), 380);
  parent.SetHeight(60);
  // The height of 10 given above does not last: a left panel always follows the parent's height.
  QCOMPARE(l->Height(), 60);
  QCOMPARE(c->Height(), 60);
}

void TestVcl::onResizeOnlyOnRealChange() {
  TPanel p(nullptr);
  p.SetBounds(0, 0, 100, 100);
  int calls = 0;
  TObject* sender = nullptr;
  p.OnResize = [&](TObject* s) { ++calls, sender = s; };
  // The width it already has, so no event is due.
  p.SetWidth(100);
  p.SetLeft(20);  // a move is not a resize
  QCOMPARE(calls, 0);
  p.SetWidth(120);
  QCOMPARE(calls, 1);
  QCOMPARE(sender, &p);
  // The width stays at 120 and only the height changes, which is enough for one more call.
  p.SetBounds(20, 0, 120, 90);
  QCOMPARE(calls, 2);
}

void TestVcl::onResizeWhileHidden() {
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 300, 100);
  auto* c = new TPanel(&parent);
  c->SetAlign(alLeft);
  c->SetVisible(false);
  int calls = 0;
  c->OnResize = [&](TObject*) { ++calls; };
  // Qt puts off the resize event of a hidden widget until it is shown. OnResize has to come at
  // once all the same, so it cannot rest on that event alone.
  c->SetWidth(77);
  QCOMPARE(calls, 1);
  QCOMPARE(c->Width(), 77);
}

void TestVcl::radioGroups() {
  TPopupMenu menu(nullptr);
  auto add = [](TMenuItem* parent, const QString& caption, int group) {
    auto* m = new TMenuItem(nullptr, caption);
    m->SetCaption(caption);
    // A group of -1 makes a plain item, used for the submenu and the separator.
    if (group >= 0) {
      m->SetRadioItem(true);
      m->SetAutoCheck(true);
      m->SetGroupIndex(group);
    }
    parent->Add(m);
    return m;
  };
  TMenuItem* arrange = add(menu.Items(), "Arrange By", -1);
  TMenuItem* name = add(arrange, "Name", 0);
  TMenuItem* size = add(arrange, "Size", 0);
  add(arrange, "-", -1);
  TMenuItem* asc = add(arrange, "Ascending", 1);
  TMenuItem* desc = add(arrange, "Descending", 1);
  TMenuItem* other = add(menu.Items(), "Other", 0);  // same group index, other parent
  int clicks = 0;
  bool checkedInClick = false;
  // Reads the state while the handler runs, which is how the test sees that the check flips before
  // the call.
  size->OnClick = [&](TObject*) { ++clicks, checkedInClick = size->Checked(); };

  // One item is checked in each of three groups, so the click on size must clear name and leave
  // the other two alone.
  name->SetChecked(true);
  asc->SetChecked(true);
  other->SetChecked(true);
  size->Click();  // flips first, then the handler runs
  QCOMPARE(clicks, 1);
  QVERIFY(checkedInClick);
  QVERIFY(size->Checked());
  QVERIFY(!name->Checked());
  QVERIFY(asc->Checked());    // another group under the same parent
  QVERIFY(other->Checked());  // another parent
  desc->Click();
  QVERIFY(desc->Checked() && !asc->Checked());
  desc->Click();  // choosing a checked auto-check item clears it
  // Clearing desc does not bring asc back: a group may end up with nothing checked.
  QVERIFY(!desc->Checked() && !asc->Checked());
}

void TestVcl::accessKeysAreUniquePerLevel() {
  TPopupMenu menu(nullptr);
  // Three captions start with P, so they cannot all use their first letter. The last one holds an
  // ampersand that belongs to the text.
  for (const char* c : {"Paste", "Paste Shortcut", "Pane Style", "-", "P&Q"}) {
    auto* m = new TMenuItem(nullptr);
    m->SetCaption(QString::fromLatin1(c));
    menu.Items()->Add(m);
  }
  menu.Prepare(0, 0);
  QSet<QChar> keys;
  for (int i = 0; i < menu.Items()->Count(); ++i) {
    TMenuItem* m = menu.Items()->Items(i);
    if (m->IsLine()) continue;
    const QString text = m->Action()->text();
    // Finds the ampersand that marks the key and skips doubled ones. In "P&&&Q" it is the third;
    // taking it out leaves "P&&Q", which folds back to the caption "P&Q" below.
    const int amp = int(text.indexOf(QRegularExpression("&[^&]")));
    QVERIFY2(amp >= 0, qPrintable(text));
    // Compared in upper case because access keys ignore case: p and P would clash.
    QVERIFY2(!keys.contains(text[amp + 1].toUpper()), qPrintable(text));
    keys.insert(text[amp + 1].toUpper());
    QCOMPARE(QString(text).remove(amp, 1).replace("&&", "&"), m->Caption());
  }
  QCOMPARE(menu.Items()->Items(0)->Caption(), QStringLiteral("Paste"));  // captions untouched
}

void TestVcl::splitterResizesControlBefore_data() {
  QTest::addColumn<int>("delta");
  QTest::addColumn<int>("width");
  QTest::newRow("wider") << 50 << 150;
  QTest::newRow("narrower") << -40 << 60;
  // 100 - 95 would leave 5; the width is held at 30, the splitter's MinSize when nobody sets it.
  QTest::newRow("stops at MinSize") << -95 << 30;
  // The far limit is the parent's 300 less the splitter's 3 and the 30 kept for the client, which
  // gives 267.
  QTest::newRow("leaves MinSize to the client") << 500 << 300 - 3 - 30;
}

void TestVcl::splitterResizesControlBefore() {
  QFETCH(int, delta);
  QFETCH(int, width);
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 300, 100);
  auto* left = new TPanel(&parent);
  left->SetBounds(0, 0, 100, 100);
  left->SetAlign(alLeft);
  auto* split = new TSplitter(&parent);
  split->SetBounds(100, 0, 3, 100);
  split->SetAlign(alLeft);
  auto* client = new TPanel(&parent);
  client->SetAlign(alClient);
  QCOMPARE(split->ControlBefore(), left);
  split->DragBy(delta);
  QCOMPARE(left->Width(), width);
  QCOMPARE(split->Left(), width);
  QCOMPARE(client->Width(), 300 - 3 - width);
}

void TestVcl::splitterNeverResizesASplitter() {
  // Two splitters around a zero-wide panel: the second one resizes the panel,
  // not the splitter that touches it too, and no splitter changes thickness.
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 300, 100);
  // The cast is unchecked: pass only widgets that are a TControl.
  auto add = [&](QWidget* c, int left, int width) {
    auto* t = static_cast<TControl*>(c);
    t->SetBounds(left, 0, width, 100);
    t->SetAlign(alLeft);
    return t;
  };
  TControl* a = add(new TPanel(&parent), 0, 100);
  auto* s1 = static_cast<TSplitter*>(add(new TSplitter(&parent), 100, 3));
  TControl* p = add(new TPanel(&parent), 103, 0);
  auto* s2 = static_cast<TSplitter*>(add(new TSplitter(&parent), 103, 3));
  auto* client = new TPanel(&parent);
  client->SetAlign(alClient);
  QCOMPARE(s1->ControlBefore(), a);
  // s1 and the empty panel both end at 103, where s2 begins, so position alone cannot decide
  // between them.
  QCOMPARE(s2->ControlBefore(), p);
  s2->DragBy(40);
  QCOMPARE(p->Width(), 40);
  QCOMPARE(s1->Width(), 3);
  QCOMPARE(s2->Width(), 3);
  // 100 for a, 3 for s1 and 40 for the widened panel.
  QCOMPARE(s2->Left(), 143);
  // A splitter with only another splitter before it resizes nothing.
  p->SetVisible(false);
  // The search passes over s1 but does not go on to a, which does not touch s2.
  QCOMPARE(s2->ControlBefore(), nullptr);
  s2->DragBy(40);
  QCOMPARE(s1->Width(), 3);
}

void TestVcl::splitterEscCancels() {
  TPanel parent(nullptr);
  parent.SetBounds(0, 0, 300, 200);
  auto* top = new TPanel(&parent);
  top->SetBounds(0, 0, 300, 80);
  top->SetAlign(alTop);
  auto* split = new TSplitter(&parent);
  split->SetBounds(0, 80, 300, 3);
  split->SetAlign(alTop);
  auto* client = new TPanel(&parent);
  client->SetAlign(alClient);
  parent.show();
  QTest::mousePress(split, Qt::LeftButton, {}, QPoint(10, 1));
  // 39 pixels down from the press; applied, this would make the top panel 119 high.
  QTest::mouseMove(split, QPoint(10, 40));
  QVERIFY(split->Dragging());
  QTest::keyClick(split, Qt::Key_Escape);
  QVERIFY(!split->Dragging());
  // The button is still down after Esc, so the release that follows must not apply the cancelled
  // drag.
  QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(10, 40));
  QCOMPARE(top->Height(), 80);
  // Without Esc the drag applies.
  QTest::mousePress(split, Qt::LeftButton, {}, QPoint(10, 1));
  // From 1 to 21 is 20 pixels, so 80 becomes 100.
  QTest::mouseMove(split, QPoint(10, 21));
  QTest::mouseRelease(split, Qt::LeftButton, {}, QPoint(10, 21));
  QCOMPARE(top->Height(), 100);
}

void TestVcl::errorText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("text");
  QTest::newRow("full stop added") << "Unable to write to x"
                                   << "Unable to write to x.";
  QTest::newRow("already a full stop") << "Done."
                                       << "Done.";
  // Only the last character counts, and '!' comes before '.' in the character table. The '?' comes
  // after it but is not last.
  QTest::newRow("ends in a character below '.'") << "Really?!"
                                                 << "Really?!";
  QTest::newRow("ends in a blank") << "x "
                                   << "x ";
  QTest::newRow("empty stays empty") << ""
                                     << "";
  // The quote at the start plays no part: the message ends in 'e', which is above '.', so the full
  // stop is added.
  QTest::newRow("quote is below '.'") << "'a' is not a valid integer value"
                                      << "'a' is not a valid integer value.";
}

void TestVcl::errorText() {
  QFETCH(QString, message);
  QFETCH(QString, text);
  QCOMPARE(TApplication::ErrorText(message), text);
}

void TestVcl::handlerExceptionsGoToTheBox() {
  QStringList shown;
  // Records the text in place of a real box, which would wait for a user.
  Application->MessageBox = [&](const QString& caption, const QString& text) {
    shown << caption + u'|' + text;
  };
  Application->SetTitle("Hexapane");
  RunHandler([] { throw Exception("Bad thing"); });
  RunHandler([] { throw EAbort(); });  // dropped silently
  RunHandler([] { throw 42; });        // not ours: an empty message
  RunHandler([] { StrToInt("x1"); });
  // Four handlers but three entries, as EAbort leaves none. The empty message gets no full stop,
  // so its entry ends at the bar.
  QCOMPARE(shown, (QStringList{"Hexapane|Bad thing.", "Hexapane|",
                               "Hexapane|'x1' is not a valid integer value."}));
  // The function above refers to the local list, while Application lives on after this test.
  Application->MessageBox = nullptr;
}

void TestVcl::strToInt_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("value");
  QTest::newRow("plain") << "302" << true << 302;
  QTest::newRow("negative") << "-7" << true << -7;
  QTest::newRow("plus") << "+7" << true << 7;
  QTest::newRow("leading blank") << " 5" << true << 5;
  // Blanks are accepted in front of the number but not behind it.
  QTest::newRow("trailing blank") << "5 " << false << 0;
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("sign only") << "-" << false << 0;
  QTest::newRow("letters") << "12a" << false << 0;
  // One more than the largest int, 2147483647.
  QTest::newRow("too large") << "2147483648" << false << 0;
  // Written as a long long because 2147483648 does not fit an int before the minus is applied.
  QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
}

void TestVcl::strToInt() {
  QFETCH(QString, text);
  QFETCH(bool, ok);
  QFETCH(int, value);
  if (ok) {
    QCOMPARE(StrToInt(text), value);
  } else {
    try {
      StrToInt(text);
      QFAIL("no error");
    } catch (const EConvertError& e) {
      // The text is quoted as it was given, blanks included: '5 ' keeps its blank inside the
      // quotes.
      QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
  }
}

void TestVcl::formClientSizeKeepsTopLeft() {
  TForm form(nullptr);
  form.SetLeft(40);
  form.SetTop(30);
  form.SetClientWidth(400);
  form.SetClientHeight(300);
  auto* top = new TPanel(&form);
  top->SetBounds(0, 0, 10, 100);
  top->SetAlign(alTop);
  auto* client = new TPanel(&form);
  client->SetAlign(alClient);
  // Width and height are set one at a time, and neither step may move the form. The children
  // follow: the top panel becomes 500 wide and the client 250 - 100 = 150 high.
  form.SetClientWidth(500);
  form.SetClientHeight(250);
  QCOMPARE(form.Left(), 40);
  QCOMPARE(form.Top(), 30);
  QCOMPARE(top->Width(), 500);
  QCOMPARE(client->Height(), 150);
}

void TestVcl::maximisedBeforeShownShowsMaximised() {
  // Settings read before the window is shown: it must not appear (at its
  // normal size) until it is shown, and then appear maximised at once.
  TForm form(nullptr);
  form.SetLeft(40);
  form.SetTop(30);
  form.SetWidth(400);
  form.SetHeight(300);
  form.ShowMaximized();
  QVERIFY(!form.isVisible());
  // Already true while the form is hidden: it tells of the state asked for, not of what is on the
  // screen.
  QVERIFY(form.FillsScreen());
  form.Show();
  QVERIFY(form.isVisible());
  QVERIFY(form.isMaximized());
  // The rectangle it returns to is the one it was given.
  QTRY_COMPARE(form.NormalBounds(), QRect(40, 30, 400, 300));
}

void TestVcl::timerTickRunsHandler() {
  TTimer timer(nullptr);
  timer.SetInterval(1);
  int ticks = 0;
  // The handler turns its own timer off, so one tick is all that may come. The timer is not
  // enabled by hand, so it has to run from its creation.
  timer.OnTimer = [&](TObject*) {
    ++ticks;
    timer.SetEnabled(false);
  };
  QTRY_COMPARE(ticks, 1);
  // A disabled timer stays quiet: let a second 1 ms timer fire several times,
  // so the loop has run well past the first one's interval.
  TTimer witness(nullptr);
  witness.SetInterval(1);
  int witnessTicks = 0;
  witness.OnTimer = [&](TObject*) { ++witnessTicks; };
  witness.SetEnabled(true);
  QTRY_VERIFY(witnessTicks >= 5);
  QCOMPARE(ticks, 1);
}

#include "TestMain.h"
// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after
// it, as below; without that the program does not link.
HEXAPANE_TEST_MAIN(TestVcl)

#include "tst_vcl.moc"
