/*
 * Reads version strings from bundle information, with a fallback when one is absent, and joins
 * them for display; the overloads without arguments pass a fresh BuildBundleInfo.
 */
#include "AppVersion.h"

QString AppVersion::build(const BundleInfo& info)
{
    return info.string(BundleInfo::versionKey).value_or(QStringLiteral("0"));
}

QString AppVersion::shortVersion(const BundleInfo& info)
{
    return info.string(BundleInfo::shortVersionKey).value_or(QStringLiteral("Development"));
}

QString AppVersion::display(const BundleInfo& info)
{
    const QString b = build(info);
    const QString s = shortVersion(info);
    // The "0" fallback covers only a missing value, so an empty stored build still arrives here.
    if (b.isEmpty())
        return s;
    return QStringLiteral("%1 (%2)").arg(s, b);
}

QString AppVersion::build() { return build(BuildBundleInfo()); }
QString AppVersion::shortVersion() { return shortVersion(BuildBundleInfo()); }
QString AppVersion::display() { return display(BuildBundleInfo()); }
