/*
 * Moves bytes to and from a growable memory buffer, where Read may return less than asked and
 * ReadBuffer throws instead.
 */
#include "platform/vcl/Classes.h"

#include <algorithm>
#include <cstring>

#include "platform/vcl/Exceptions.h"

void TStream::ReadBuffer(void* buffer, qint64 count) {
  if (count < 0 || count > Remaining() || Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, qint64 count) {
  if (count > 0 && Write(buffer, count) != count)
    throw Exception(QStringLiteral("Stream write error"));
}

qint64 TMemoryStream::Read(void* buffer, qint64 count) {
  // At position 8 of 10 bytes, a request for 5 yields 2 and a negative one 0.
  const qint64 n = std::clamp<qint64>(count, 0, bytes_.size() - position_);
  if (n > 0) std::memcpy(buffer, bytes_.constData() + position_, size_t(n));
  position_ += n;
  return n;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count) {
  if (count <= 0) return 0;
  const qint64 end = position_ + count;
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, buffer, size_t(count));
  position_ = end;
  return count;
}

void TMemoryStream::SetPosition(qint64 position) {
  // Keeps the position within the data, so Read never sees a negative remainder and Write leaves
  // no gap.
  position_ = std::clamp<qint64>(position, 0, bytes_.size());
}

void TMemoryStream::Clear() {
  bytes_.clear();
  position_ = 0;
}
