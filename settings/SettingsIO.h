#pragma once
// Reading numbers from the settings file.
#include <QString>

class TIniFile;

// Window and panel sizes and positions are kept within the X11 coordinate range.
inline constexpr int kMaxPixels = 32767;
inline constexpr int kMaxTextSize = 72;

// The key's value as a decimal integer (`def` when missing); a value that is
// not one throws "'%s' is not a valid integer value".
int ReadInteger(const TIniFile& ini, const QString& section, const QString& key, int def);
// The same, kept within ±kMaxPixels.
int ReadPixels(const TIniFile& ini, const QString& section, const QString& key, int def);
