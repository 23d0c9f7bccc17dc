/*
 * Answers typed lookups by key, either from macros fixed at build time or from a hash held in
 * memory.
 */
#include "BundleInfo.h"

#include "BuildConfig.h"

std::optional<QString> BuildBundleInfo::string(const QString& key) const
{
    if (key == versionKey)
        return QStringLiteral(ZORVANE_BUILD_NUMBER);
    if (key == shortVersionKey)
        return QStringLiteral(ZORVANE_VERSION);
    return std::nullopt;
}

std::optional<bool> BuildBundleInfo::boolean(const QString& key) const
{
    if (key == directDistributionKey)
        return ZORVANE_DIRECT_DISTRIBUTION != 0;
    return std::nullopt;
}

std::optional<QString> MemoryBundleInfo::string(const QString& key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// The stored type must match exactly and nothing is converted: a key set to the number 1 or the
// string "true" gives nullopt here, as an absent key does.
std::optional<bool> MemoryBundleInfo::boolean(const QString& key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}
