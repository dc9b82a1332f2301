/*
 * Keeps the current keys of each command in a hash filled from the active preset and then changed
 * command by command. SetKeys and Restore look for another holder through CommandOf before they
 * give out a key. ExtraKeys and Restore are a pair: one writes the differences from the preset as
 * text, the other applies the preset and lays them over it.
 */
#include "platform/shell/view/KeyMap.h"

#include <QObject>

namespace {

// What the commander preset changes, by command: the function keys of the
// two-pane file managers (F5 copy and F6 move to the other pane, F7 a new
// folder, F8 delete...). The keys it takes from other commands move too
// (Refresh to Ctrl+R, the next pane to Tab).
const QHash<QString, QList<QKeySequence>>& CommanderKeys() {
  // A list here replaces the command's defaults entirely; a command without an entry keeps its
  // defaults.
  static const QHash<QString, QList<QKeySequence>> keys{
      {QStringLiteral("CopyToTargetKey"), {QKeySequence(Qt::Key_F5)}},
      {QStringLiteral("MoveToTargetKey"), {QKeySequence(Qt::Key_F6)}},
      {QStringLiteral("NextPaneKey"), {QKeySequence(Qt::Key_Tab)}},
      {QStringLiteral("PreviousPaneKey"), {QKeySequence(Qt::SHIFT | Qt::Key_Tab)}},
      {QStringLiteral("Refresh"), {QKeySequence(Qt::CTRL | Qt::Key_R)}},
      {QStringLiteral("NewFolder"), {QKeySequence(Qt::Key_F7)}},
      {QStringLiteral("Trash"), {QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_Delete)}},
      {QStringLiteral("Delete"),
       {QKeySequence(Qt::SHIFT | Qt::Key_F8), QKeySequence(Qt::SHIFT | Qt::Key_Delete)}},
      {QStringLiteral("Rename"), {QKeySequence(Qt::Key_F2)}},
      {QStringLiteral("Open"),
       {QKeySequence(Qt::Key_F3), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
      {QStringLiteral("OpenWithEditor"), {QKeySequence(Qt::Key_F4)}},
  };
  return keys;
}

}  // namespace

KeyMap::KeyMap(QList<KeyCommand> commands) : commands_(std::move(commands)) {
  ApplyPreset(DesktopPreset());
}

const KeyCommand* KeyMap::Command(const QString& id) const {
  for (const KeyCommand& c : commands_)
    if (c.id == id) return &c;
  return nullptr;
}

QList<QKeySequence> KeyMap::Keys(const QString& id) const {
  return keys_.value(id);
}

// Searches in the order of the command list and returns the first holder. Passing the command
// being changed as `except` lets it keep a key it already has.
QString KeyMap::CommandOf(const QKeySequence& key, const QString& except) const {
  if (key.isEmpty()) return {};
  for (const KeyCommand& c : commands_)
    if (c.id != except && keys_.value(c.id).contains(key)) return c.id;
  return {};
}

// The new list is stored only after every key has passed, so a refusal leaves the old keys in
// place. An empty list is accepted and leaves the command without keys.
bool KeyMap::SetKeys(const QString& id, const QList<QKeySequence>& keys, QString* why) {
  if (!Command(id)) {
    if (why) *why = QObject::tr("There is no command “%1”.").arg(id);
    return false;
  }
  QList<QKeySequence> unique;
  for (const QKeySequence& k : keys) {
    // A sequence of several strokes, such as Ctrl+K, Ctrl+C, has a count of 2 and is refused.
    if (k.isEmpty() || k.count() != 1) {
      if (why) *why = QObject::tr("A key is one key with its modifiers.");
      return false;
    }
    // CommandOf returns only ids from the command list, so Command(other) is not null here.
    if (const QString other = CommandOf(k, id); !other.isEmpty()) {
      if (why)
        *why = QObject::tr("%1 is already the key of “%2”.")
                   .arg(k.toString(QKeySequence::NativeText), Command(other)->title);
      return false;
    }
    // A key given twice is stored once, without an error.
    if (!unique.contains(k)) unique << k;
  }
  keys_.insert(id, unique);
  return true;
}

void KeyMap::ResetKeys(const QString& id) {
  if (Command(id)) keys_.insert(id, PresetKeys(id));
}

QList<QKeySequence> KeyMap::PresetKeys(const QString& id) const {
  if (preset_ == CommanderPreset()) {
    const auto it = CommanderKeys().constFind(id);
    if (it != CommanderKeys().constEnd()) return it.value();
  }
  const KeyCommand* c = Command(id);
  return c ? c->defaults : QList<QKeySequence>();
}

void KeyMap::ApplyPreset(const QString& name) {
  // Set before the loop, because PresetKeys reads it.
  preset_ = name == CommanderPreset() ? CommanderPreset() : DesktopPreset();
  keys_.clear();
  for (const KeyCommand& c : commands_) keys_.insert(c.id, PresetKeys(c.id));
}

// The lists are compared in order, so the same keys in another order count as a change. A command
// left without keys is stored as empty text, which Restore reads back as no keys.
QMap<QString, QString> KeyMap::ExtraKeys() const {
  QMap<QString, QString> extra;
  for (const KeyCommand& c : commands_)
    if (keys_.value(c.id) != PresetKeys(c.id)) extra.insert(c.id, KeysText(keys_.value(c.id)));
  return extra;
}

QStringList KeyMap::Restore(const QString& preset, const QMap<QString, QString>& extra) {
  ApplyPreset(preset);
  // Every changed command first lets go of its preset keys, so that keys
  // traded between two commands come back whichever is read first.
  for (auto it = extra.cbegin(); it != extra.cend(); ++it)
    if (Command(it.key())) keys_.insert(it.key(), {});
  QStringList refused;
  // Example: under the commander preset the user swapped F5 and F6 between CopyToTargetKey and
  // MoveToTargetKey. Had the keys not been cleared, F6 would still belong to MoveToTargetKey when
  // CopyToTargetKey is read, and would be dropped.
  for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
    if (!Command(it.key())) continue;
    QList<QKeySequence> kept;
    for (const QKeySequence& k : KeysFromText(it.value()))
      if (CommandOf(k, it.key()).isEmpty() && !kept.contains(k)) kept << k;
    // A refused id still keeps its other keys. A key repeated in the stored text also makes the
    // sizes differ and reports the id.
    if (kept.size() != KeysFromText(it.value()).size()) refused << it.key();
    keys_.insert(it.key(), kept);
  }
  return refused;
}

QString KeyMap::KeysText(const QList<QKeySequence>& keys) {
  return QKeySequence::listToString(keys, QKeySequence::PortableText);
}

// Applies the one-stroke rule of SetKeys to stored text, and drops keys Qt cannot name. Restore
// does not report these, since they are missing from both sizes it compares.
QList<QKeySequence> KeyMap::KeysFromText(const QString& text) {
  QList<QKeySequence> keys;
  for (const QKeySequence& k : QKeySequence::listFromString(text, QKeySequence::PortableText))
    if (!k.isEmpty() && k.count() == 1 && k[0].key() != Qt::Key_unknown) keys << k;
  return keys;
}

QString KeyMap::NativeText(const QList<QKeySequence>& keys) {
  QStringList shown;
  for (const QKeySequence& k : keys) shown << k.toString(QKeySequence::NativeText);
  return shown.join(QStringLiteral(", "));
}
