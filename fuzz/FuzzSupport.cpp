/*
 * Prepares a fuzzing process and turns raw input into what the targets read. Qt's messages are
 * filtered before the first input runs, and input bytes become either a JSON object or a scratch
 * file. The file helper reports its own failures through the same abort as a broken property, so a
 * folder that can't be written stops the run.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// The readers warn about every damaged input; printed, that is most of a
// run's time and hides libFuzzer's own output. Fatal messages still show.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quietMessages);
    return 0;
}

void fuzzRequire(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken property: %s\n", what);
    std::abort();
}

std::optional<QJsonObject> fuzzJsonObject(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString fuzzScratchFile(const QString& name, QByteArrayView content)
{
    static QTemporaryDir folder(QStringLiteral("/dev/shm/zorvane-fuzz-XXXXXX"));
    fuzzRequire(folder.isValid(), "a scratch folder in /dev/shm");
    QDir dir(folder.path());
    // Removing the folder's content also removes the folder, so it is made again. A path returned
    // by an earlier call no longer names a file.
    fuzzRequire(dir.removeRecursively() && dir.mkpath(QStringLiteral(".")), "emptying the scratch folder");
    const QString path = dir.filePath(name);
    QFile file(path);
    fuzzRequire(file.open(QIODevice::WriteOnly) && file.write(content.data(), content.size()) == content.size(),
                "writing the input");
    return path;
}
