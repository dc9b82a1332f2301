#pragma once
// Where the settings file lives. Beside the executable, named after it with
// ".ini", when that file exists or its folder is writable (a portable
// install); otherwise the per-user configuration folder, so that a program
// installed where the user cannot write still keeps its settings.
#include <QString>

// The executable's path with its extension replaced by ".ini" (appended when
// the last dot comes before the last slash).
QString IniBesideExecutable(const QString& exePath);
// The file for the given executable: beside it, or in the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config)/hexapane/.
QString SettingsFileFor(const QString& exePath);
