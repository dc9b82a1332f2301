// TMain's construction, destruction, creation handler and close handler.
#include "mainwindow/MainImpl.h"

#include <array>

#include "mainwindow/Registry.h"
#include "platform/shell/core/Templates.h"
#include "platform/shell/watch/ChangeNotifier.h"
#include "platform/shell/view/NewMenu.h"
#include "platform/shell/view/SysImages.h"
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
  startChannel_->Close();
  // The menu component first: it takes its entries, and with them their
  // templates, out of the "New" submenu; the list refers to none of them.
  delete NewMenu;
  NewMenu = nullptr;
  delete NewItemList;
  NewItemList = nullptr;
}

void TMain::FormCreate(TObject* /*Sender*/) {
  // The panes in reading order: row 1, then row 2.
  const std::array lists{LV11, LV12, LV13, LV21, LV22, LV23};
  const std::array combos{CB11, CB12, CB13, CB21, CB22, CB23};
  const std::array ups{UP11, UP12, UP13, UP21, UP22, UP23};
  ListViews.insert(ListViews.end(), lists.begin(), lists.end());
  for (size_t i = 0; i < lists.size(); ++i) {
    ComboOfListView[lists[i]] = combos[i];
    ListViewOfButton[ups[i]] = lists[i];
  }
  PopupMenu->SetImages(SmallSysImages());
  // The first look for "New" templates, so that the first menu has them.
  TTemplateCatalog::Instance();
  // 90% of the work area, truncated; centred from the screen's top-left
  // corner, without the work area's own offset.
  Main->SetWidth(int(Screen->WorkAreaWidth() * 0.9));
  Main->SetHeight(int(Screen->WorkAreaHeight() * 0.9));
  Main->SetLeft((Screen->WorkAreaWidth() - Main->Width()) / 2);
  Main->SetTop((Screen->WorkAreaHeight() - Main->Height()) / 2);
  AutosizePanes();
  StorePaneSizes();
  VirtualShellNotifyRefreshRate = 250;
  RefreshTimer->SetEnabled(true);
}

void TMain::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/) {
  for (size_t i = 0; i < ListViews.size(); ++i)
    ChangeNotifier()->UnRegisterKernelChangeNotify(ListViews[i]);
}

void TMain::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_SYSCOMMAND) WMSysCommand(Message);
  else TForm::Dispatch(Message);
}
