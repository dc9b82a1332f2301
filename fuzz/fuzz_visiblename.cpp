// Names as the panes show and edit them: any bytes a file name may hold are
// shown without a character that hides or rearranges text, and the shown
// form, edited unchanged, gives back the very bytes.
#include <cstdint>
#include <cstdlib>

#include "FuzzApplication.h"
#include "platform/shell/core/FileName.h"
#include "platform/shell/core/VisibleName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzApplication();
  const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
  if (raw.contains('\0') || raw.contains('/')) return 0;  // no name holds these
  const QString name = DecodeFileName(raw);
  const QString shown = VisibleName(name);
  for (const char32_t c : shown.toUcs4())
    if (IsHiddenCharacter(c)) std::abort();
  if (NameFromVisible(shown) != name) std::abort();
  if (EncodeFileName(NameFromVisible(shown)) != raw) std::abort();
  return 0;
}
