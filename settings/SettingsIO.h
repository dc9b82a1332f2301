#pragma once
// Reading numbers from the settings file.
#include <QString>
#include <functional>

class TIniFile;

// Window and panel sizes and positions are kept within the X11 coordinate range.
inline constexpr int kMaxPixels = 32767;
inline constexpr int kMaxTextSize = 72;
// The least size a row or column comes back with: what a splitter leaves
// it. Below that (a row of -500 pixels) it would be hidden.
inline constexpr int kMinPanelSize = 30;
// The least outer size a restored window gets (a reversed rectangle).
inline constexpr int kMinWindowWidth = 160;
inline constexpr int kMinWindowHeight = 120;

// The key's value as a decimal integer (`def` when missing); a value that is
// not one throws "'%s' is not a valid integer value".
int ReadInteger(const TIniFile& ini, const QString& section, const QString& key, int def);
// The same, kept within ±kMaxPixels.
int ReadPixels(const TIniFile& ini, const QString& section, const QString& key, int def);

// The numbers of one load. A value that does not convert must not cost the
// values after it: it gives the key's default, the load goes on, and the
// first such failure is reported once everything else is applied. A value
// out of range is read as the nearest one in range.
class TLoadErrors {
 public:
  int Integer(const TIniFile& ini, const QString& section, const QString& key, int def);
  int Integer(const TIniFile& ini, const QString& section, const QString& key, int def, int lo,
              int hi);
  // A step that may fail the same way (one pane's section): its failure is
  // kept and the load goes on.
  void Step(const std::function<void()>& step);
  bool Failed() const { return failed_; }
  // Throws the first failure, if any.
  void Report() const;

 private:
  QString first_;
  bool failed_ = false;
};
