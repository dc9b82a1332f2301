#pragma once
// What a pane's quick filter lets through: a name matches the text typed as
// a substring, or as a wildcard pattern when the text holds `*` or `?`
// (the whole name: "*.jpg"), or as a regular expression found anywhere in
// the name. Case is ignored unless asked. Names are matched as the views
// show them (VisibleName of the decoded name), so that what the user sees
// is what the user types, escapes of names that are not valid UTF-8
// included.
//
// A NameFilter is immutable once made and may be used by several threads at
// once (Matches is const and keeps no state).
#include <QByteArrayView>
#include <QRegularExpression>
#include <QString>
#include <memory>

class NameFilter {
 public:
  enum class Syntax : quint8 { Text, RegularExpression };
  struct Options {
    QString text;
    Syntax syntax = Syntax::Text;
    bool caseSensitive = false;
    friend bool operator==(const Options&, const Options&) = default;
  };

  explicit NameFilter(Options options);

  const Options& GetOptions() const { return options_; }
  // False for a regular expression that does not compile; such a filter
  // lets every name through, and ErrorString says why.
  bool IsValid() const { return error_.isEmpty(); }
  QString ErrorString() const { return error_; }
  // An empty text lets every name through.
  bool IsEmpty() const { return options_.text.isEmpty(); }
  // Whether the text is used as a wildcard pattern.
  bool IsWildcard() const { return kind_ == Kind::Wildcard; }

  // The name's raw bytes.
  bool Matches(QByteArrayView rawName) const;
  // The name as shown.
  bool MatchesShown(const QString& shown) const;

 private:
  enum class Kind : quint8 { All, Substring, Wildcard, Regex };
  bool MatchesAscii(QByteArrayView name) const;

  Options options_;
  Kind kind_ = Kind::All;
  QString error_;
  QString folded_;          // the text case-folded unless case matters
  QByteArray asciiText_;    // the same text when it is ASCII, else empty
  bool asciiOnly_ = false;  // the text is ASCII: ASCII names match on their bytes
  QRegularExpression regex_;
};

using NameFilterPtr = std::shared_ptr<const NameFilter>;
