/*
 * Turns a list view's snapshot into hexadecimal text and back, by way of a view store written to a
 * memory stream. Capturing files the view under one fixed name, streams the store and spells out
 * the bytes; restoring decodes the text, loads a fresh store and looks that name up. One pair of
 * functions works on a live pane, the other on a detached state, and both use the same name and
 * stream version.
 */
#include "settings/ViewStateText.h"

#include "mainwindow/MainImpl.h"
#include "platform/shell/view/ViewManager.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Exceptions.h"

namespace {

const QString kViewName = QStringLiteral("State");
constexpr int kViewStreamVersion = 3;

int HexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return -1;
}

}  // namespace

QString TMain::BytesToHex(const uint8_t* Data, qsizetype Count) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  QString text(2 * Count, Qt::Uninitialized);
  for (qsizetype i = 0; i < Count; ++i) {
    // High half first, as ViewStateBytes reads it: 0x3C becomes "3C".
    text[2 * i] = QLatin1Char(kDigits[Data[i] >> 4]);
    text[2 * i + 1] = QLatin1Char(kDigits[Data[i] & 0x0F]);
  }
  return text;
}

QByteArray ViewStateBytes(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b].unicode() <= 32) ++b;
  while (e > b && text[e - 1].unicode() <= 32) --e;
  QByteArray bytes;
  // Rounded up for an odd length: 5 characters make 3 bytes.
  bytes.reserve((e - b + 1) / 2);
  for (qsizetype i = b; i < e; i += 2) {
    int value = 0;
    const int high = HexDigit(text[i]);
    if (high >= 0) {
      value = high;
      // -1 also stands for a missing second character, so "4G7" gives the bytes 4 and 7.
      const int low = i + 1 < e ? HexDigit(text[i + 1]) : -1;
      if (low >= 0) value = value * 16 + low;
    }
    bytes.append(char(value & 0xFF));
  }
  return bytes;
}

QString CaptureViewStateText(const TVirtualExplorerListviewEx* L) {
  TViewManager views;
  TMemoryStream stream;
  views.Snapshot(kViewName, L);
  views.SaveToStream(&stream, kViewStreamVersion, false);
  // After the save the position stands at the end of what was written, so it serves as the byte
  // count.
  return TMain::BytesToHex(stream.Memory(), stream.Position());
}

void RestoreViewStateText(TVirtualExplorerListviewEx* L, const QString& text) {
  const QByteArray bytes = ViewStateBytes(text);
  if (bytes.isEmpty()) return;
  TViewManager views;
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  // Writing left the position at the end; loading has to start from the first byte.
  stream.SetPosition(0);
  try {
    views.LoadFromStream(&stream, kViewStreamVersion, false);
    views.ShowView(kViewName, L);
  } catch (const EReadError&) {
    // Cut short or damaged: the pane keeps what it shows.
  }
}

QString ViewStateToText(const TListviewViewState& state) {
  TViewManager views;
  TMemoryStream stream;
  views.Snapshot(kViewName, state);
  views.SaveToStream(&stream, kViewStreamVersion, false);
  return TMain::BytesToHex(stream.Memory(), stream.Position());
}

bool ViewStateFromText(const QString& text, TListviewViewState* state) {
  const QByteArray bytes = ViewStateBytes(text);
  if (bytes.isEmpty()) return false;
  TViewManager views;
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  try {
    views.LoadFromStream(&stream, kViewStreamVersion, false);
  } catch (const EReadError&) {
    return false;
  }
  const std::optional<TListviewViewState> s = views.StateOf(kViewName);
  // The caller's state is assigned only past this check, so a failure leaves it untouched.
  if (!s || !s->Folder.IsValid()) return false;
  *state = *s;
  return true;
}
