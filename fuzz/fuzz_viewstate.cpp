// The view-state reader on any text: decoded as the restore does, read by
// the view store, written again and read again to the same views, and shown
// on a pane (inactive, so that no folder is listed).
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/view/ExplorerListview.h"
#include "platform/shell/view/ViewManager.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Exceptions.h"
#include "settings/ViewStateText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  static TVirtualExplorerListviewEx* pane = new TVirtualExplorerListviewEx(nullptr);
  if (size == 0) return 0;
  // The first byte chooses: the text as the settings file holds it, or the
  // bytes themselves (reaching deeper into the layout).
  const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const QByteArray bytes = data[0] & 1 ? ViewStateBytes(QString::fromUtf8(input)) : input;
  TViewManager views;
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  try {
    views.LoadFromStream(&stream, 3, false);
  } catch (const EReadError&) {
    return 0;
  }
  TMemoryStream again;
  views.SaveToStream(&again, 3, false);
  again.SetPosition(0);
  TViewManager back;
  back.LoadFromStream(&again, 3, false);
  if (!(back.Views() == views.Views())) std::abort();
  views.ShowView(QStringLiteral("State"), pane);
  RestoreViewStateText(pane, QString::fromUtf8(input));
  return 0;
}
