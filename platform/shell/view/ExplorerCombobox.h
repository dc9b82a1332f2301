#pragma once
// TVirtualExplorerCombobox: a pane's address box. Shows the full path of its
// list view's folder; its drop-down lists the Desktop, Home, Computer, the
// volumes and the ancestors of the folder; choosing or typing a folder makes
// the list view show it.
#include <QPointer>
#include <memory>

#include "platform/shell/core/Namespace.h"
#include "platform/shell/core/Volumes.h"
#include "platform/vcl/Control.h"

class JobChannel;
class QAction;
class QComboBox;
class TAddressModel;
class TPathCompleter;
class TVirtualExplorerListviewEx;

enum TExplorerComboboxText { ecbtNameOnly, ecbtFullPath };

class TVirtualExplorerCombobox : public TControl {
  Q_OBJECT
 public:
  explicit TVirtualExplorerCombobox(QWidget* parent, const QString& name = {});
  ~TVirtualExplorerCombobox() override;

  // Inactive shows nothing; active shows the folder its list view reported.
  bool Active() const { return active_; }
  void SetActive(bool value);
  TExplorerComboboxText TextType() const { return textType_; }
  void SetTextType(TExplorerComboboxText t);
  // The list view the box follows and drives; ties the list view to the box.
  TVirtualExplorerListviewEx* VirtualExplorerTree() const;
  void SetVirtualExplorerTree(TVirtualExplorerListviewEx* tree);
  // The parsing name of the folder shown; "" when it shows none (Computer
  // has none). Before any folder shows, what SetPath set.
  QString Path() const { return path_; }
  void SetPath(const QString& p) { path_ = p; }

  // The list view reports the folder it now shows.
  void ListviewFolderChanged(const TNamespace& folder);
  // Puts the keyboard focus in the edit field with its text selected.
  void FocusAddress();
  // Draws the box as that of the pane the keyboard acts on (true) or in
  // the quieter colours of the other panes.
  bool DrawnActive() const { return drawnActive_; }
  void SetDrawnActive(bool active);
  // The box of the target pane, where copies to "the other pane" go: its
  // ring in a paler blend of the highlight colour.
  bool DrawnTarget() const { return drawnTarget_; }
  void SetDrawnTarget(bool target);
  // A link sign in the box of a pane linked with others (linked browsing).
  bool LinkedMark() const { return linkedMark_ != nullptr; }
  void SetLinkedMark(bool linked);
  // Keys worth knowing, shown under the folder in the box's tool tip.
  void SetKeyHint(const QString& hint);
  // Goes to what was typed (as Enter in the edit field does). A typed path
  // is looked at on a worker; the result is applied when it arrives, unless
  // typing went on meanwhile.
  void GoTo(const QString& text);
  // True while a typed path is being looked at.
  bool IsLookingUp() const { return lookingUp_; }
  // Goes to the drop-down's item at `row` (as choosing it does).
  void ChooseItem(int row);

  QComboBox* ComboBox() const { return box_; }

 signals:
  // The answer about a typed path arrived; `applied` false: typing had gone
  // on and it was dropped.
  void lookupAnswered(bool applied);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // What a worker found at a typed path.
  enum class Found { Nothing, Folder, File };
  void ShowFolder();
  void Problem(const QString& message);
  void LookedUp(quint64 generation, const QString& typed, const QByteArray& raw, int found);
  void ReadVolumes();
  void VolumesRead(const std::vector<VolumeInfo>& volumes);
  // The places after the volumes (ExplorerComboboxPlaces.cpp): shown as they
  // change; a drive not mounted is mounted when chosen; a right-click in
  // the drop-down unmounts, ejects or forgets a bookmark.
  void WatchPlaces();
  void PlacesChanged();
  bool ChoosePlace(int row);
  void PlaceMenu(const QPoint& pos);

  bool active_ = false;
  TExplorerComboboxText textType_ = ecbtNameOnly;
  QPointer<TVirtualExplorerListviewEx> tree_;
  QString path_;
  bool hasFolder_ = false;
  TNamespace folder_;

  QComboBox* box_ = nullptr;
  TAddressModel* items_ = nullptr;
  TPathCompleter* completer_ = nullptr;
  std::shared_ptr<JobChannel> channel_;
  quint64 typedGeneration_ = 0;  // one per edit of the text
  bool lookingUp_ = false;
  bool drawnActive_ = true;
  bool drawnTarget_ = false;
  QAction* linkedMark_ = nullptr;
  QString keyHint_;
};
