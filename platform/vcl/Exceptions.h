#pragma once
// Exceptions of the form layer. Handlers signal failure by throwing; the
// application object shows the message and goes on (see Application.h).
#include <QString>
#include <exception>

class Exception : public std::exception {
 public:
  explicit Exception(QString message = {}) : message_(std::move(message)) {}
  const QString& Message() const { return message_; }
  const char* what() const noexcept override;

 private:
  QString message_;
  mutable QByteArray utf8_;
};

// Silent exception: aborts an operation without any message.
class EAbort : public Exception {
 public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// A stream ended before the data read from it was complete.
class EReadError : public Exception {
 public:
  EReadError() : Exception(QStringLiteral("Stream read error")) {}
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Decimal integer conversion, optionally signed, surrounding blanks not allowed
// except leading ones; throws EConvertError "'%s' is not a valid integer value".
int StrToInt(const QString& text);
