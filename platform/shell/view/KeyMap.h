#pragma once
// The keys of every command, the window's and a pane list's: the defaults
// of the two tables (PaneKeys.h, ListviewKeys.h), a preset on top of them
// (the desktop's usual keys, or a two-pane commander's function keys), and
// what the user changed on top of that. A key belongs to one command at
// most: a change that would give a key to a second command is refused.
// Only the differences from the preset are stored, so that a settings file
// without them keeps the keys of the defaults.
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct KeyCommand {
  QString id;           // the name in the settings file ("CopyToTargetKey", "Rename")
  QString title;        // what the command does, as the keys window says it
  bool window = false;  // a window shortcut (else a pane list's key)
  QList<QKeySequence> defaults;
};

class KeyMap {
 public:
  KeyMap() = default;
  explicit KeyMap(QList<KeyCommand> commands);

  static QString DesktopPreset() { return QStringLiteral("Desktop"); }
  static QString CommanderPreset() { return QStringLiteral("Commander"); }
  static QStringList Presets() { return {DesktopPreset(), CommanderPreset()}; }

  const QList<KeyCommand>& Commands() const { return commands_; }
  const KeyCommand* Command(const QString& id) const;
  QList<QKeySequence> Keys(const QString& id) const;
  // The command that has `key`, or "" (`except` not counted).
  QString CommandOf(const QKeySequence& key, const QString& except = {}) const;

  // Gives the command these keys. Refused when one belongs to another
  // command (`why` names it) or a key is empty; nothing changes then.
  bool SetKeys(const QString& id, const QList<QKeySequence>& keys, QString* why = nullptr);
  // Back to the keys the preset gives the command.
  void ResetKeys(const QString& id);

  // Every command's keys as the preset gives them; what the user changed
  // is dropped. An unknown name gives the desktop preset.
  void ApplyPreset(const QString& name);
  QString Preset() const { return preset_; }
  // The keys the preset gives a command.
  QList<QKeySequence> PresetKeys(const QString& id) const;

  // What differs from the preset, by command: its keys as text ("" for
  // none), for the settings file.
  QMap<QString, QString> ExtraKeys() const;
  // The preset, then the stored differences; a stored key that would be a
  // second command's is left out. Returns the ids whose keys were refused.
  QStringList Restore(const QString& preset, const QMap<QString, QString>& extra);
  static QString KeysText(const QList<QKeySequence>& keys);
  static QList<QKeySequence> KeysFromText(const QString& text);
  // As the keys window shows them ("Ctrl+Shift+C, F5").
  static QString NativeText(const QList<QKeySequence>& keys);

 private:
  QList<KeyCommand> commands_;
  QString preset_ = DesktopPreset();
  QHash<QString, QList<QKeySequence>> keys_;
};
