#pragma once
// TControl: a widget that keeps its own bounds, visibility, alignment and tag,
// and a container that aligns its children itself (top, left, client ...),
// synchronously, the way the window's composition expects.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

using TObject = QObject;
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl;

// A font whose size is in points; setting the size takes effect at once.
class TFont {
 public:
  explicit TFont(std::function<void()> changed) : changed_(std::move(changed)) {}
  int Size() const { return size_; }
  void SetSize(int points);
  QString Name() const { return name_; }
  void SetName(const QString& name);
  // The QFont for a widget whose current font is `base`.
  QFont Apply(QFont base) const;

 private:
  int size_ = 9;
  QString name_;  // empty: the desktop's UI font
  std::function<void()> changed_;
};

// Something that holds aligned controls: a control or a form's client area.
class TAlignHost {
 public:
  // Children still registered when the host goes (QWidget deletes them only
  // after this) forget it, so that their destructors never reach the list.
  virtual ~TAlignHost();
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  const std::vector<TControl*>& Controls() const { return controls_; }
  int ControlCount() const { return int(controls_.size()); }

  // Recomputes the bounds of every aligned, visible child. Children are
  // stacked by position; equal positions keep the order of creation, so a
  // zero-width panel stays before the splitter created after it.
  void Realign();
  // While disabled, alignment requests wait; enabling runs one pass with the
  // positions the children were given meanwhile (as a loaded design aligns).
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();

 protected:
  friend class TControl;
  void AddControl(TControl* c) { controls_.push_back(c); }
  void RemoveControl(TControl* c);
  // Deletes the child widgets while the host is still whole: the derived
  // destructors call it first, because a child's destructor may reach its
  // host (or handlers bound to it) and ~QWidget would delete it too late.
  static void DeleteChildWidgets(QWidget* self);

 private:
  std::vector<TControl*> controls_;
  int aligning_ = 0;
  bool again_ = false;
  int alignDisabled_ = 0;
  bool alignPending_ = false;
};

class TControl : public QWidget, public TAlignHost {
  Q_OBJECT
 public:
  // `parent` is a TControl or a TForm (any TAlignHost widget) or null.
  explicit TControl(QWidget* parent, const QString& name = {});
  ~TControl() override;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void SetBounds(int left, int top, int width, int height);
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }

  // The control's own visibility flag (not whether its parents are shown).
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);

  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t t) { tag_ = t; }

  TFont* Font() { return &font_; }
  const TFont* Font() const { return &font_; }

  TAlignHost* ParentHost() const { return host_; }
  QString Name() const { return objectName(); }

  // Raised synchronously whenever Width or Height actually changes, also
  // while the control is hidden.
  TNotifyEvent OnResize;

 protected:
  // Called after the font changed; the default gives the widget the font.
  virtual void FontChanged();
  // Called after Width or Height changed, before OnResize.
  virtual void Resized() {}

 private:
  friend class TAlignHost;
  // Bounds set by the parent's alignment: no realign of the parent.
  void SetAlignedBounds(int left, int top, int width, int height);
  void ApplyBounds(int left, int top, int width, int height, bool fromAlign);

  TAlignHost* host_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  TAlign align_ = alNone;
  intptr_t tag_ = 0;
  TFont font_;
};
