#pragma once
// The order in which the user's language sorts file names: case-insensitive,
// accents with their letters ("Ärger" among the A's in German), runs of
// digits by value ("file 2" before "file 10"). Uses the ICU collation of the
// locale set here (the user's locale by default); the C and POSIX locales
// keep NaturalCompare's code point order. Two names the collation finds
// equal are ordered by NaturalCompare of their bytes, so names that are not
// valid UTF-8 still sort the same way every time.
//
// Thread-safe: every thread uses its own collator, rebuilt when the locale
// changes.
#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

void SetNameOrderLocale(const QLocale& locale);
// "C" when names sort by code point.
QString NameOrderLocaleName();

// <0, 0 or >0; 0 only for names NaturalCompare finds equal too ("a", "A").
int CompareNames(QByteArrayView a, QByteArrayView b);

// The first `size` bytes of the name's sort key, zero-padded: when two
// prefixes differ, memcmp of them gives CompareNames' answer; when they are
// equal, CompareNames decides. Lets a sort compare most pairs as integers.
void NameSortKey(QByteArrayView name, unsigned char* out, size_t size);

// True when `text` is how `name` begins in the same order (case and, in
// languages that sort them so, nothing else ignored): for the type-ahead,
// which looks for the first row starting with what was typed.
bool NameStartsWith(QStringView name, QStringView text);
