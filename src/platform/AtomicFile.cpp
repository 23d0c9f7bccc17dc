#include "AtomicFile.h"

#include <QFile>
#include <QSaveFile>

QString AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

std::optional<QByteArray> AtomicFile::read(const QString& path, qint64 limit, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    // A device or pipe reports no size; the capped read below still holds.
    if (file.size() > limit)
        return fail(QStringLiteral("larger than %1 bytes").arg(limit));
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return fail(QStringLiteral("larger than %1 bytes").arg(limit));
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return bytes;
}
