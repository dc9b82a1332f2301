#pragma once
// Names as they are drawn. A file name may hold characters that draw as
// nothing or rearrange what follows: control characters (a newline cuts a
// row in two), right-to-left overrides ("rtl\u202Emarker.txt" would show as
// "rtltxt.rekram" and pose as another type), zero-width spaces. The views
// show each of them as an escape \uXXXX instead; the name itself, which
// every operation uses, is left as it is.
#include <QList>
#include <QString>

// True for a character that is drawn as an escape.
bool IsHiddenCharacter(char32_t c);
// The name with every hidden character written as \uXXXX (\UXXXXXXXX above
// the BMP) and a backslash that could start an escape doubled; the name
// itself when it has neither.
QString VisibleName(const QString& name);
// Back from what the views show (and an edited name) to the name: each
// \uXXXX of a hidden character becomes the character again, a doubled
// backslash one backslash. NameFromVisible(VisibleName(n)) == n for every n.
QString NameFromVisible(const QString& visible);
// A name or path as a message shows it: its visible form, cut in the middle
// ("/home/u/very…/deep/file.txt") past `most` characters, so that a message
// about a path of thousands of characters stays a sentence.
QString ShownInMessage(const QString& text, int most = 160);

// The hidden characters of `name` that `original` does not hold: a rename
// must not bring in an invisible character the user cannot see.
QList<char32_t> NewHiddenCharacters(const QString& original, const QString& name);
