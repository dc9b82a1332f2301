// The address box's places: the user folders, bookmarks, drives, the
// network and the trash below the volumes, with mounting, unmounting,
// ejecting and forgetting bookmarks in the drop-down.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include "platform/shell/locations/Places.h"
#include "platform/shell/view/AddressModel.h"
#include "platform/shell/view/ExplorerCombobox.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/vcl/Application.h"

void TVirtualExplorerCombobox::WatchPlaces() {
  Places& places = Places::Instance();
  // The signal only tells of later changes, so the model is also filled once here.
  connect(&places, &Places::changed, this, &TVirtualExplorerCombobox::PlacesChanged);
  items_->SetPlaces(places.All());
  QAbstractItemView* view = box_->view();
  // Without this policy the view never emits customContextMenuRequested and PlaceMenu would not
  // run.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view, &QWidget::customContextMenuRequested, this, &TVirtualExplorerCombobox::PlaceMenu);
}

void TVirtualExplorerCombobox::PlacesChanged() {
  items_->SetPlaces(Places::Instance().All());
  // The model has its new places by now; the edit field is left alone while the user is typing in
  // it or has the drop-down open.
  if (box_->lineEdit()->hasFocus() || box_->view()->isVisible()) return;
  const QString text = box_->lineEdit()->text();
  // Worked out before ShowFolder replaces the text. If the folder reads "/srv/data" and the field
  // holds "/srv/da", that counts as typed and is put back afterwards.
  const bool typed =
      !hasFolder_ || text != TAddressModel::TextFor(folder_, textType_ == ecbtFullPath);
  ShowFolder();
  if (typed) box_->setEditText(text);
}

// True only when a mount was requested; false means nothing was done with the row.
bool TVirtualExplorerCombobox::ChoosePlace(int row) {
  const Place* chosen = items_->PlaceAt(row);
  // A place with a valid folder needs no mounting, one without a volume id cannot be mounted, and
  // without a list view there is nowhere to show the result.
  if (!chosen || chosen->folder.IsValid() || chosen->volumeId.isEmpty() || !tree_) return false;
  // A drive not mounted yet: mounted first, then shown.
  const Place place = *chosen;
  tree_->ShowMessage(tr("Mounting “%1”…").arg(place.name), false);
  // The answer comes through a callback, which holds its own copy of the place because
  // PlacesChanged may refill the model first.
  Places::Instance().MountDrive(
      place, this, [this, place](const TNamespace& root, const QString& error) {
        // The list view may have been destroyed while the drive was mounting; the QPointer is then
        // null.
        if (!tree_) return;
        if (!root.IsValid()) {
          tree_->ShowMessage(tr("“%1” could not be mounted: %2").arg(place.name, error), true);
          return;
        }
        tree_->ClearMessage();
        RunHandler([&] { tree_->BrowseTo(root); });
      });
  // Back to the current folder's text, as the drive is not shown until its mount succeeds.
  ShowFolder();
  return true;
}

void TVirtualExplorerCombobox::PlaceMenu(const QPoint& pos) {
  QAbstractItemView* view = box_->view();
  const int row = view->indexAt(pos).row();
  const Place* at = items_->PlaceAt(row);
  QMenu menu(view);
  menu.setObjectName(QStringLiteral("PlaceMenu"));
  if (!at) {
    // A folder of the box: bookmarked from here.
    const TNamespace folder = items_->NamespaceAt(row);
    if (!folder.IsFileSystem() && !folder.IsLocation()) return;
    const bool marked = Places::Instance().IsBookmarked(folder);
    // The action keeps the `marked` that chose its label, so it does what the menu said.
    menu.addAction(marked ? tr("Remove from &Bookmarks") : tr("Add to &Bookmarks"), this,
                   [this, folder, marked] {
                     const auto report = [this](const QString& error) {
                       if (tree_ && !error.isEmpty()) tree_->ShowMessage(error, true);
                     };
                     if (marked)
                       Places::Instance().RemoveBookmark(folder, report);
                     else
                       Places::Instance().AddBookmark(folder, report);
                   })
        ->setObjectName(QStringLiteral("Bookmark"));
    menu.exec(view->viewport()->mapToGlobal(pos));
    return;
  }
  // A copy, because exec runs an event loop in which PlacesChanged can replace the model's places
  // and leave `at` dangling.
  const Place place = *at;
  // An empty error means success and shows nothing.
  const auto report = [this, place](const QString& error) {
    if (tree_ && !error.isEmpty()) tree_->ShowMessage(tr("“%1”: %2").arg(place.name, error), true);
  };
  if (place.kind == Place::Kind::Drive && place.canUnmount) {
    menu.addAction(
            tr("&Unmount"), this,
            [this, place, report] { Places::Instance().Unmount(place, false, this, report); })
        ->setObjectName(QStringLiteral("Unmount"));
  }
  // Ejecting is the same Unmount call with true as its flag; a drive that allows both gets both
  // entries.
  if (place.kind == Place::Kind::Drive && place.canEject) {
    menu.addAction(tr("&Eject"), this,
                   [this, place, report] { Places::Instance().Unmount(place, true, this, report); })
        ->setObjectName(QStringLiteral("Eject"));
  }
  if (place.kind == Place::Kind::Bookmark) {
    menu.addAction(tr("&Remove Bookmark"), this,
                   [place, report] { Places::Instance().RemoveBookmark(place.folder, report); })
        ->setObjectName(QStringLiteral("RemoveBookmark"));
  }
  // Places with no action to offer open no menu.
  if (menu.isEmpty()) return;
  menu.exec(view->viewport()->mapToGlobal(pos));
}
