#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Whole-file reads and writes of user-chosen files. Both block: call them
// off the GUI thread.
namespace AtomicFile {

// Written beside the target and moved into place, so a failure leaves any
// file already there unchanged. Empty on success, else the reason.
QString write(const QString& path, const QByteArray& bytes);

// The whole file, refused without reading when it is larger than limit
// bytes (also when it grows past the limit while being read).
std::optional<QByteArray> read(const QString& path, qint64 limit, QString* error = nullptr);

} // namespace AtomicFile
