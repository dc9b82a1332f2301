// TMain's construction, destruction, creation handler and close handler.
#include "mainwindow/MainImpl.h"

#include "mainwindow/Registry.h"
#include "platform/shell/ChangeNotifier.h"
#include "platform/shell/SysImages.h"
#include "platform/vcl/Application.h"

TMain* Main = nullptr;

TMain::TMain(QWidget* Owner) : TForm(Owner) {
  CreateComponents();
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  CurrentListView = nullptr;
  NewMenu = nullptr;
  NewItemList = nullptr;
  NewItemAtom = 0;
  Layout = 4;
}

TMain::~TMain() = default;

void TMain::FormCreate(TObject* /*Sender*/) {
  ListViews.insert(ListViews.end(), {LV11, LV12, LV13, LV21, LV22, LV23});
  ComboOfListView[LV11] = CB11;
  ComboOfListView[LV12] = CB12;
  ComboOfListView[LV13] = CB13;
  ComboOfListView[LV21] = CB21;
  ComboOfListView[LV22] = CB22;
  ComboOfListView[LV23] = CB23;
  ListViewOfButton[UP11] = LV11;
  ListViewOfButton[UP12] = LV12;
  ListViewOfButton[UP13] = LV13;
  ListViewOfButton[UP21] = LV21;
  ListViewOfButton[UP22] = LV22;
  ListViewOfButton[UP23] = LV23;
  PopupMenu->SetImages(SmallSysImages());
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
