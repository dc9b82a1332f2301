// TMain's construction, destruction, creation handler and close handler.
#include "mainwindow/MainImpl.h"

#include "mainwindow/Panes.h"
#include "mainwindow/Registry.h"
#include "platform/shell/core/Templates.h"
#include "platform/shell/view/FileOpsHost.h"
#include "platform/shell/view/NewMenu.h"
#include "platform/shell/view/SysImages.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/vcl/Application.h"

TMain* Main = nullptr;

TMain::TMain(QWidget* Owner) : TForm(Owner), startChannel_(MakeChannel(this)) {
  CreateComponents();
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  CurrentListView = nullptr;
  NewMenu = nullptr;
  NewItemList = nullptr;
  NewItemAtom = 0;
  Layout = 4;
}

TMain::~TMain() {
  disconnect(focusChanged_);
  startChannel_->Close();
  if (linkChannel_) linkChannel_->Close();
  // The menu component first: it takes its entries, and with them their
  // templates, out of the "New" submenu; the list refers to none of them.
  delete NewMenu;
  NewMenu = nullptr;
  delete NewItemList;
  NewItemList = nullptr;
}

void TMain::FormCreate(TObject* /*Sender*/) {
  // The panes in reading order: row 1, then row 2.
  for (const TPaneMembers& p : kPanes) {
    ListViews.push_back(this->*p.LV);
    ComboOfListView[this->*p.LV] = this->*p.CB;
    ListViewOfButton[this->*p.UP] = this->*p.LV;
  }
  PopupMenu->SetImages(SmallSysImages());
  AttachFileOperationsWindow(this);
  // The first look for "New" templates, so that the first menu has them.
  TTemplateCatalog::Instance();
  // 90% of the work area, truncated; centred from the screen's top-left
  // corner, without the work area's own offset.
  Main->SetWidth(int(Screen->WorkAreaWidth() * 0.9));
  Main->SetHeight(int(Screen->WorkAreaHeight() * 0.9));
  Main->SetLeft((Screen->WorkAreaWidth() - Main->Width()) / 2);
  Main->SetTop((Screen->WorkAreaHeight() - Main->Height()) / 2);
  ApplySavedPlacement();
  AutosizePanes();
  StorePaneSizes();
  VirtualShellNotifyRefreshRate = 250;
  RefreshTimer->SetEnabled(true);
}

void TMain::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  for (size_t i = 0; i < ListViews.size(); ++i) ListViews[i]->Controller()->StopWatching();
}

void TMain::Dispatch(TMessage& Message) {
  // File operations still running are asked about first; the window then
  // saves and closes once they have stopped or finished.
  if (Message.Msg == WM_SYSCOMMAND && Message.WParam == SC_CLOSE &&
      !ApproveCloseWithOperations(this, [this] {
        try {
          TMessage close{WM_SYSCOMMAND, SC_CLOSE, 0, 0};
          WMSysCommand(close);
          return true;
        } catch (...) {
          if (Application) Application->HandleException();
          return false;
        }
      }))
    return;
  if (Message.Msg == WM_SYSCOMMAND)
    WMSysCommand(Message);
  else
    TForm::Dispatch(Message);
}
