#pragma once
// Streams of bytes: TStream reads and writes at a position; ReadBuffer throws
// EReadError ("Stream read error") when fewer bytes remain than asked for.
// TMemoryStream keeps its bytes in memory.
#include <QByteArray>
#include <cstdint>

class TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to count bytes; returns how many were read.
  virtual qint64 Read(void* buffer, qint64 count) = 0;
  virtual qint64 Write(const void* buffer, qint64 count) = 0;
  virtual qint64 Position() const = 0;
  virtual void SetPosition(qint64 position) = 0;
  virtual qint64 Size() const = 0;

  // Exactly count bytes, or EReadError.
  void ReadBuffer(void* buffer, qint64 count);
  void WriteBuffer(const void* buffer, qint64 count);
  qint64 Remaining() const { return Size() - Position(); }
};

class TMemoryStream : public TStream {
 public:
  qint64 Read(void* buffer, qint64 count) override;
  qint64 Write(const void* buffer, qint64 count) override;
  qint64 Position() const override { return position_; }
  // Clamped to 0 .. Size.
  void SetPosition(qint64 position) override;
  qint64 Size() const override { return bytes_.size(); }

  const uint8_t* Memory() const { return reinterpret_cast<const uint8_t*>(bytes_.constData()); }
  const QByteArray& Bytes() const { return bytes_; }
  void Clear();

 private:
  QByteArray bytes_;
  qint64 position_ = 0;
};
