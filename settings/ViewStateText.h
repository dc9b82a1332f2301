#pragma once
// A pane's view snapshot as the hexadecimal text of its ViewState key.
#include <QByteArray>
#include <QString>

class TVirtualExplorerListviewEx;

// The bytes of a view-state text: blanks and control characters at both ends
// are dropped; then every two characters make one byte (a last single
// character one byte of its own), upper- or lower-case digits. A piece that
// does not start with a hexadecimal digit gives 0; otherwise its leading
// digits count.
QByteArray ViewStateBytes(const QString& text);

// The pane's view captured as text (a store of one view named "State").
QString CaptureViewStateText(const TVirtualExplorerListviewEx* L);
// Puts the pane back into the view the text holds. Blank text: nothing. Bytes
// that end early or are damaged restore nothing and raise no error.
void RestoreViewStateText(TVirtualExplorerListviewEx* L, const QString& text);

struct TListviewViewState;
// A view state (a tab not shown now) as the same text, and back; a text
// that is blank or damaged gives nothing.
QString ViewStateToText(const TListviewViewState& state);
bool ViewStateFromText(const QString& text, TListviewViewState* state);
