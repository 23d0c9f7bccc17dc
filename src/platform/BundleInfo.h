/*
 * Defines a read-only lookup of application properties by key, with one implementation holding
 * build-time values and another filled by its caller. Callers work through the base class and
 * handle nullopt, which stands for a key that has no value of the requested type.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// The application's information dictionary: version strings and build flags.
class BundleInfo {
public:
    virtual ~BundleInfo() = default;
    virtual std::optional<QString> string(const QString& key) const = 0;
    virtual std::optional<bool> boolean(const QString& key) const = 0;

    static inline const QString identifierKey = QStringLiteral("CFBundleIdentifier");
    static inline const QString versionKey = QStringLiteral("CFBundleVersion");
    static inline const QString shortVersionKey = QStringLiteral("CFBundleShortVersionString");
    static inline const QString directDistributionKey = QStringLiteral("ZorvaneDirectDistribution");
};

// Values fixed when the application was built.
class BuildBundleInfo : public BundleInfo {
public:
    std::optional<QString> string(const QString& key) const override;
    std::optional<bool> boolean(const QString& key) const override;
};

class MemoryBundleInfo : public BundleInfo {
public:
    MemoryBundleInfo() = default;
    // Not explicit, so a hash can be passed where a MemoryBundleInfo is expected.
    MemoryBundleInfo(QHash<QString, QVariant> values) : m_values(std::move(values)) {}

    // Replaces an earlier value of the same key, even one of another type.
    void set(const QString& key, const QVariant& value) { m_values.insert(key, value); }
    std::optional<QString> string(const QString& key) const override;
    std::optional<bool> boolean(const QString& key) const override;

private:
    QHash<QString, QVariant> m_values;
};
