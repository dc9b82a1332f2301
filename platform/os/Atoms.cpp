/*
 * Keeps a reference-counted table of strings, found by name through a hash and by number through a
 * fixed array of slots. An atom is its slot index plus 0xC000, so looking one up by number needs
 * no search. The public functions hold the table's mutex while they use it, and EntryOf relies on
 * its caller for that.
 */
#include "platform/os/Atoms.h"

#include <QHash>
#include <mutex>

namespace {

constexpr ATOM kFirstAtom = 0xC000;
constexpr int kAtomCount = 0x10000 - kFirstAtom;

struct AtomTable {
  std::mutex mutex;
  QHash<QString, ATOM> byName;
  struct Entry {
    QString name;
    int references = 0;
  };
  Entry entries[kAtomCount];
  int next = 0;  // where the search for a free slot starts
};

AtomTable& Table() {
  static AtomTable table;
  return table;
}

AtomTable::Entry* EntryOf(AtomTable& t, ATOM atom) {
  // No upper check is needed: a 16-bit ATOM cannot go past the last slot, 0xFFFF.
  if (atom < kFirstAtom) return nullptr;
  AtomTable::Entry& e = t.entries[atom - kFirstAtom];
  return e.references > 0 ? &e : nullptr;
}

}  // namespace

ATOM AddAtomW(const QString& name) {
  if (name.isEmpty()) return 0;
  AtomTable& t = Table();
  std::lock_guard lock(t.mutex);
  if (auto it = t.byName.constFind(name); it != t.byName.cend()) {
    ++t.entries[*it - kFirstAtom].references;
    return *it;
  }
  for (int i = 0; i < kAtomCount; ++i) {
    const int slot = (t.next + i) % kAtomCount;
    if (t.entries[slot].references > 0) continue;
    t.entries[slot] = {name, 1};
    // The next search starts after this slot, so a freed number is not handed out again until the
    // search wraps round.
    t.next = (slot + 1) % kAtomCount;
    const ATOM atom = ATOM(kFirstAtom + slot);
    t.byName.insert(name, atom);
    return atom;
  }
  return 0;
}

unsigned GetAtomNameW(ATOM atom, char16_t* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  AtomTable& t = Table();
  std::lock_guard lock(t.mutex);
  const AtomTable::Entry* e = EntryOf(t, atom);
  if (!e) {
    buffer[0] = 0;
    return 0;
  }
  // Leaves room for the terminating zero: with size 4, "folder" is cut to "fol" and 3 is returned.
  const int n = std::min<int>(int(e->name.size()), size - 1);
  std::copy_n(reinterpret_cast<const char16_t*>(e->name.utf16()), n, buffer);
  buffer[n] = 0;
  return unsigned(n);
}

QString GetAtomName(ATOM atom) {
  AtomTable& t = Table();
  std::lock_guard lock(t.mutex);
  const AtomTable::Entry* e = EntryOf(t, atom);
  return e ? e->name : QString();
}

ATOM DeleteAtom(ATOM atom) {
  AtomTable& t = Table();
  std::lock_guard lock(t.mutex);
  AtomTable::Entry* e = EntryOf(t, atom);
  if (!e) return atom;
  if (--e->references == 0) {
    // The hash entry goes first, because the name cleared below is its key.
    t.byName.remove(e->name);
    e->name.clear();
  }
  return 0;
}
