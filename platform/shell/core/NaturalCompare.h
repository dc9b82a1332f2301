#pragma once
// The order in which people read file names: case-insensitive, and runs of
// digits compared by their value, so that "file2" comes before "file10".
// Works on the raw bytes: UTF-8 is compared by case-folded code point, and a
// byte that is not part of valid UTF-8 sorts by its own value after the BMP.
#include <QByteArrayView>

// <0, 0 or >0. Names that differ only in case compare equal (callers keep
// such items in their listing order); "01" and "1" compare equal in value and
// then the one with fewer leading zeros comes first.
int NaturalCompare(QByteArrayView a, QByteArrayView b);

// Writes the first `size` bytes of a sort key of `name`: byte strings whose
// memcmp order agrees with NaturalCompare, zero-padded. When two prefixes
// differ, memcmp of them gives NaturalCompare's answer; when they are equal
// the names may still differ, and NaturalCompare decides. Lets a sort compare
// most pairs as integers.
void NaturalSortKey(QByteArrayView name, unsigned char* out, size_t size);
