#pragma once
// The process's local atom table: a name stands for a small number, shared by
// whoever adds the same name. Names are kept exactly as given: compared case
// by case (file paths on Linux differ by case) and of any length (a path can
// be far longer than 255 characters).
#include <QString>
#include <cstdint>

using ATOM = uint16_t;

// Adds `name` or raises its reference count; the atom (0xC000..0xFFFF), or 0
// when the name is empty or the table is full.
ATOM AddAtomW(const QString& name);
// Copies the atom's name into `buffer` (at most size - 1 characters and a
// terminating zero); the number of characters copied, 0 for an unknown atom.
unsigned GetAtomNameW(ATOM atom, char16_t* buffer, int size);
// The atom's whole name; "" for an unknown atom.
QString GetAtomName(ATOM atom);
// Lowers the reference count and removes the name at zero; 0 on success,
// else the atom itself (unknown atom).
ATOM DeleteAtom(ATOM atom);
