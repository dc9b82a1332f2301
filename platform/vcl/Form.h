#pragma once
// TForm: a top-level window with the form library's geometry (outer size and
// position, client size), its own alignment of child controls, OnCreate,
// OnClose and a message map for system commands.
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/os/Messages.h"
#include "platform/vcl/Control.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QWidget, public TAlignHost {
  Q_OBJECT
 public:
  explicit TForm(QWidget* owner);
  ~TForm() override;

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& c) { setWindowTitle(c); }

  // Outer bounds (frame included) and the client area.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return clientWidth_ + frame_.left() + frame_.right(); }
  int Height() const { return clientHeight_ + frame_.top() + frame_.bottom(); }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  int ClientWidth() const override { return clientWidth_; }
  int ClientHeight() const override { return clientHeight_; }
  // Resizes the window keeping its top-left corner.
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  // The frame the window system adds around the client area: none until a
  // window manager has framed the window (and none without one).
  QMargins FrameExtents() const { return frame_; }
  // The outer rectangle the window returns to when it is restored. While
  // the window is maximised or minimised it is the one it had, or was given
  // by SetNormalBounds; otherwise its bounds.
  QRect NormalBounds() const;
  // Gives a maximised or minimised window the outer rectangle it returns
  // to; on a normal window it sets its bounds.
  void SetNormalBounds(const QRect& outer);
  // Moves the window so that its title bar lies on the work area of its
  // screen: the top edge inside it, and the left edge too, and the right
  // edge when the window is not wider than the work area. Nothing while the
  // window is maximised, minimised or full screen.
  void KeepTitleBarOnWorkArea();
  // The work area of the screen the window is on (of the primary screen
  // when it is on none).
  QRect WorkAreaOfWindow() const;

  TFont* Font() { return &font_; }

  void Show();
  void Close() { close(); }
  // Maximises the window; on a window just shown, once it is exposed.
  void ShowMaximized();
  // Maximised or full screen, or about to be maximised (ShowMaximized).
  bool FillsScreen() const {
    return isMaximized() || isFullScreen() || maximiseWhenSettled_ || maximiseOnShow_;
  }

  // The message map. The inherited handling of WM_SYSCOMMAND minimises,
  // closes, maximises or restores the window.
  virtual void Dispatch(TMessage& message);
  void DefaultHandler(TMessage& message);

  // Raises OnCreate; an exception is shown and creation goes on.
  void DoCreate();

  TNotifyEvent OnCreate;
  std::function<void(TObject* Sender, TCloseAction& Action)> OnClose;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* e) override;

 private:
  void ApplyClientSize();
  // Reads the frame the window has now; true when it changed and what was
  // asked for before it was known has been applied again.
  bool UpdateFrameExtents();
  // Sends the bounds asked for while the frame was not known; with
  // keepTitleBar, placed first as KeepTitleBarOnWorkArea places them.
  void ApplyPendingBounds(bool keepTitleBar = false);
  // KeepTitleBarOnWorkArea's place, without sending it; true when it moved.
  bool ClampTitleBarToWorkArea();
  bool InNormalState() const;
  QMargins CurrentFrame() const;
  // Whether bounds go to the window system now (see Show).
  bool Sending() const;
  void SendPosition();
  void Settle();

  int left_ = 0, top_ = 0;  // the frame's top-left corner
  int clientWidth_ = 0, clientHeight_ = 0;
  QMargins frame_;
  // An outer size asked for (SetWidth, SetHeight) counts the frame, which a
  // window manager adds only once it has framed the shown window: until
  // then the request is kept and applied again when the frame is known.
  // A client size asked for afterwards replaces it.
  std::optional<int> outerWidth_, outerHeight_;
  // The outer rectangle a maximised or minimised window returns to, when it
  // was given one before its frame was known (0 x 0: none).
  QRect normalOuter_;
  TFont font_;
  bool settled_ = false;  // shown and exposed (see Show)
  bool maximiseWhenSettled_ = false;
  bool maximiseOnShow_ = false;  // ShowMaximized before the first Show
  bool shownOnce_ = false;
  bool closeApproved_ = false;
  bool inSysCommand_ = false;
};
