#pragma once
// TForm: a top-level window with the form library's geometry (outer size and
// position, client size), its own alignment of child controls, OnCreate,
// OnClose and a message map for system commands.
#include <QWidget>
#include <functional>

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
  // The frame the window system adds around the client area.
  QMargins FrameExtents() const { return frame_; }

  TFont* Font() { return &font_; }

  void Show();
  void Close() { close(); }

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
  void changeEvent(QEvent* e) override;

 private:
  void ApplyClientSize();
  void UpdateFrameExtents();

  int left_ = 0, top_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  QMargins frame_;
  TFont font_;
  bool closeApproved_ = false;
  bool inSysCommand_ = false;
};
