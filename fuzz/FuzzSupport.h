#pragma once

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// What the fuzz targets share. A broken property aborts, so libFuzzer keeps
// the input that broke it.
void fuzzRequire(bool holds, const char* what);

// The input as a JSON object, or nothing when it is not one.
std::optional<QJsonObject> fuzzJsonObject(const uint8_t* data, size_t size);

// Runs a strict record decoder, which must say why exactly when it fails.
template <typename Record>
std::optional<Record> fuzzDecode(std::optional<Record> (*decode)(const QJsonObject&, QString*), const QJsonObject& json)
{
    QString error;
    std::optional<Record> record = decode(json, &error);
    fuzzRequire(record.has_value() == error.isEmpty(), "a failed decode says why, a decode says nothing");
    return record;
}

// Writes the input to a file in a scratch folder in /dev/shm, emptied first,
// and returns its path. The folder is the process's own and goes at exit.
QString fuzzScratchFile(const QString& name, QByteArrayView content);
