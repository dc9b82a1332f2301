// Panes that work together: the target pane (the one worked in before the
// active one, marked more quietly), copy and move of the selection to it or
// to a pane picked by its number, swapping folders, the same folder in
// both, and a folder opened in another pane.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "mainwindow/MainImpl.h"
#include "mainwindow/Panes.h"
#include "platform/shell/core/FileName.h"
#include "platform/vcl/Application.h"

namespace {

// The numbers of the shown panes, drawn large over each; a digit or a
// click picks one, Esc or a click elsewhere gives up. It covers the window
// and holds the keyboard while it is up.
class TPaneChooser : public QWidget {
 public:
  TPaneChooser(TMain* main, bool move) : QWidget(main), main_(main), move_(move) {
    setObjectName(QStringLiteral("PaneChooser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(main->rect());
    setAccessibleName(move ? tr("Move to which pane? Type its number")
                           : tr("Copy to which pane? Type its number"));
  }

  // The pane's rectangle in this widget.
  QRect PaneRect(TVirtualExplorerListviewEx* L) const {
    QWidget* panel = L->parentWidget();
    return QRect(panel->mapTo(main_, QPoint(0, 0)), panel->size());
  }

  void Choose(int number) {
    // Closed first: the question the copy may ask must not sit under it.
    QPointer<TMain> main = main_;
    const bool move = move_;
    close();
    if (main && number > 0) RunHandler([&] { main->SendToPane(number, move); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 60));
    const std::vector<TVirtualExplorerListviewEx*> shown = main_->ShownPanes();
    QFont f = font();
    for (size_t i = 0; i < shown.size(); ++i) {
      const QRect r = PaneRect(shown[i]);
      const bool self = shown[i] == main_->ActivePane();
      const int side = std::max(48, std::min(r.width(), r.height()) / 3);
      f.setPixelSize(side * 3 / 4);
      f.setBold(true);
      p.setFont(f);
      QRect badge(0, 0, side, side);
      badge.moveCenter(r.center());
      p.setPen(Qt::NoPen);
      p.setBrush(self ? palette().color(QPalette::Mid) : palette().color(QPalette::Highlight));
      p.drawRoundedRect(badge, side / 6, side / 6);
      p.setPen(self ? palette().color(QPalette::Text) : palette().color(QPalette::HighlightedText));
      p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
    }
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 1.4);
    p.setFont(small);
    const QString say = move_ ? tr("Move the selection to which pane? Type its number (Esc: none)")
                              : tr("Copy the selection to which pane? Type its number (Esc: none)");
    const QRect line(0, height() - 3 * QFontMetrics(small).height(), width(),
                     2 * QFontMetrics(small).height());
    p.fillRect(line, palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawText(line, Qt::AlignCenter, say);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_6) {
      Choose(e->key() - Qt::Key_0);
      return;
    }
    if (e->key() == Qt::Key_Escape) {
      Choose(0);
      return;
    }
    e->accept();  // nothing else reaches the panes while it is up
  }
  void mousePressEvent(QMouseEvent* e) override {
    const std::vector<TVirtualExplorerListviewEx*> shown = main_->ShownPanes();
    for (size_t i = 0; i < shown.size(); ++i)
      if (PaneRect(shown[i]).contains(e->position().toPoint())) {
        Choose(int(i) + 1);
        return;
      }
    Choose(0);
  }

 private:
  TMain* main_;
  bool move_;
};

QString PaneFolderTitle(const TVirtualExplorerListviewEx* L) {
  const TNamespace f = L->RootFolderNamespace();
  return f.IsFileSystem() ? DecodeFileName(f.RawPath()) : f.GetNameInFolder();
}

}  // namespace

TVirtualExplorerListviewEx* TMain::TargetPane() const {
  return targetPane_;
}

TVirtualExplorerListviewEx* TMain::ShownPane(int number) const {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  return number >= 1 && size_t(number) <= shown.size() ? shown[size_t(number - 1)] : nullptr;
}

int TMain::PaneNumber(const TVirtualExplorerListviewEx* L) const {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  const auto at = std::find(shown.begin(), shown.end(), L);
  return at == shown.end() ? 0 : int(at - shown.begin()) + 1;
}

void TMain::PanesChanged() {
  const std::vector<TVirtualExplorerListviewEx*> shown = ShownPanes();
  const auto isShown = [&](const TVirtualExplorerListviewEx* L) {
    return std::find(shown.begin(), shown.end(), L) != shown.end();
  };
  // The target stays a shown pane other than the active one: the next
  // shown pane after the active one when the one worked in before is gone.
  if (!targetPane_ || targetPane_ == activePane_ || !isShown(targetPane_)) {
    targetPane_ = nullptr;
    const auto at = std::find(shown.begin(), shown.end(), activePane_);
    if (shown.size() > 1 && at != shown.end())
      targetPane_ = (at + 1 == shown.end()) ? shown.front() : *(at + 1);
  }
  for (const TPaneMembers& p : kPanes) {
    const bool target = this->*p.LV == targetPane_;
    (this->*p.LV)->SetTargetMarker(target);
    (this->*p.CB)->SetDrawnTarget(target);
  }
}

void TMain::CopyToTarget() {
  KeepActivePaneShown();
  if (!activePane_) return;
  if (!targetPane_) {
    activePane_->ShowMessage(tr("There is no other pane to copy to: choose a layout of two "
                                "panes or more."),
                             false);
    return;
  }
  activePane_->Commands()->CopyTo(targetPane_->Model()->RawDirectory());
}

void TMain::MoveToTarget() {
  KeepActivePaneShown();
  if (!activePane_) return;
  if (!targetPane_) {
    activePane_->ShowMessage(tr("There is no other pane to move to: choose a layout of two "
                                "panes or more."),
                             false);
    return;
  }
  activePane_->Commands()->MoveTo(targetPane_->Model()->RawDirectory());
}

void TMain::ChoosePaneFor(bool move) {
  KeepActivePaneShown();
  if (!activePane_) return;
  if (ShownPanes().size() < 2) {
    activePane_->ShowMessage(tr("There is no other pane: choose a layout of two panes or more."),
                             false);
    return;
  }
  if (paneChooser_) paneChooser_->close();
  auto* chooser = new TPaneChooser(this, move);
  paneChooser_ = chooser;
  chooser->show();
  chooser->raise();
  chooser->setFocus(Qt::OtherFocusReason);
}

QWidget* TMain::PaneChooser() const {
  return paneChooser_;
}

void TMain::SendToPane(int number, bool move) {
  KeepActivePaneShown();
  TVirtualExplorerListviewEx* to = ShownPane(number);
  if (!activePane_ || !to) return;
  TVirtualExplorerListviewEx* from = activePane_;
  if (to == from) {
    from->ShowMessage(tr("That is this pane: pick another one."), false);
    return;
  }
  // The pane picked is where the next copy goes too.
  targetPane_ = to;
  PanesChanged();
  const QByteArray dir = to->Model()->RawDirectory();
  if (move)
    from->Commands()->MoveTo(dir);
  else
    from->Commands()->CopyTo(dir);
  from->setFocus(Qt::OtherFocusReason);
}

void TMain::SwapWithTarget() {
  KeepActivePaneShown();
  if (!activePane_ || !targetPane_) return;
  const TNamespace a = activePane_->RootFolderNamespace();
  const TNamespace b = targetPane_->RootFolderNamespace();
  if (a == b) return;
  activePane_->BrowseTo(b);
  targetPane_->BrowseTo(a);
}

void TMain::SameFolderInTarget() {
  KeepActivePaneShown();
  if (!activePane_ || !targetPane_) return;
  targetPane_->BrowseTo(activePane_->RootFolderNamespace());
}

void TMain::OpenInPane(int number, const TNamespace& folder) {
  TVirtualExplorerListviewEx* L = ShownPane(number);
  if (!L || !folder.IsValid()) return;
  L->BrowseTo(folder);
}

// The panes the item menu of `L` offers, wired when the panes are made.
static QList<TVirtualExplorerListviewEx::TPaneChoice> PaneChoices(
    const TMain* m, const TVirtualExplorerListviewEx* L) {
  QList<TVirtualExplorerListviewEx::TPaneChoice> choices;
  int n = 0;
  for (TVirtualExplorerListviewEx* P : m->ShownPanes()) {
    TVirtualExplorerListviewEx::TPaneChoice c;
    c.number = ++n;
    c.title = PaneFolderTitle(P);
    c.rawDir = P->Model()->RawDirectory();
    c.folder = P->RootFolderNamespace();
    c.self = P == L;
    if (P == m->TargetPane()) c.title += TMain::tr("  (target pane)");
    choices << c;
  }
  return choices;
}

void TMain::WirePanesTogether() {
  linkChannel_ = MakeChannel(this);
  for (const TPaneMembers& p : kPanes) {
    TVirtualExplorerListviewEx* L = this->*p.LV;
    L->OnListPanes = [this, L] { return PaneChoices(this, L); };
    L->OnOpenInPane = [this](int number, const TNamespace& folder) { OpenInPane(number, folder); };
    L->OnOpenInNewTab = [this, L](const TNamespace& folder) { NewTab(L, folder); };
    connect(L->Controller(), &PaneController::folderChanged, this,
            [this, L](const TNamespace& folder) { PaneFolderChanged(L, folder); });
  }
}
