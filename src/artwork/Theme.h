#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One entry of the fixed design catalog. Designs are addressed everywhere by
// id; names repeat ("Equalizer" is 24 and 57), so only the id identifies one.
struct Theme {
    int id = 0;
    QString name;
    QString family;
    bool animated = false;
    QStringList aliases;

    // The 78 entries in id order: entry n - 1 has id n.
    static const QList<Theme>& all();
    static std::optional<Theme> find(int id);
    // The design, or for an id not in the catalog a nameless entry that
    // draws nothing (views handed ids by bindings draw what they can).
    static Theme findOrBlank(int id);
    // The gallery category a design is filed under, when it has one; the
    // other designs fall back to a base family.
    static std::optional<QString> category(int id);
    // Vector silhouettes first, then the live styles.
    static const QList<Theme>& curated();

    // Catalog base names of designs 1 to 40.
    static const QStringList& names();
    static const QMap<int, QString>& silhouetteNames();
    static const QMap<int, QString>& silhouetteDescriptions();
    // Descriptions of designs 1 to 40, indexed by id - 1.
    static const QStringList& descriptions();
    // In the order the gallery's sidebar lists them.
    static const QStringList& categories();

    static const QList<int>& musicIDs();
    static const QList<int>& metricIDs();
    static const QList<int>& ambientIDs();
    static const QList<int>& ringIDs();
    static const QList<int>& liveIDs();
    static const QList<int>& perimeterIDs();
    static const QList<int>& vectorIDs();
    static const QList<int>& curatedIDs();

    bool live() const;
    bool music() const;
    // Empty for an id outside the catalog.
    QString description() const;

    friend bool operator==(const Theme&, const Theme&) = default;
};

size_t qHash(const Theme& theme, size_t seed = 0) noexcept;
