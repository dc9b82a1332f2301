// The INI reader on any bytes: every lookup the settings make, then writes
// of every key, whose values must read back exactly from the written text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/vcl/IniFiles.h"

namespace {

const char* const kSections[] = {"Main", "LV11", "LV12", "LV13", "LV21", "LV22", "LV23"};
const char* const kKeys[] = {"Left",      "Top",        "Right",    "Bottom",   "IsMax",
                             "R1Height",  "R2Height",   "Layout",   "TextSize", "Width",
                             "ViewStyle", "SortColumn", "ViewState"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  TIniFile ini(QStringLiteral("/nonexistent/fuzz.ini"));
  ini.SetText(text);
  QString values;
  for (const char* s : kSections)
    for (const char* k : kKeys) values += ini.ReadString(s, k, QStringLiteral("default"));
  // Write a value derived from the input to every key, then read the text back.
  const QString value = QString::fromUtf8(text.left(64)).simplified();
  int n = 0;
  for (const char* s : kSections)
    for (const char* k : kKeys) ini.WriteString(s, k, value + QString::number(n++));
  TIniFile back(QStringLiteral("/nonexistent/fuzz.ini"));
  back.SetText(ini.Text());
  n = 0;
  for (const char* s : kSections)
    for (const char* k : kKeys) {
      QString expected = value + QString::number(n++);
      // Blanks and control characters at the ends are not part of a value.
      while (!expected.isEmpty() && expected.front().unicode() <= 32) expected.remove(0, 1);
      const QString got = back.ReadString(s, k, QStringLiteral("\x01missing"));
      if (got != expected) {
        std::fprintf(stderr, "[%s] %s: wrote \"%s\", read \"%s\"\n", s, k,
                     expected.toUtf8().toHex().constData(), got.toUtf8().toHex().constData());
        std::abort();
      }
    }
  return 0;
}
