#pragma once

#include <QList>
#include <QString>

#include <optional>

// A reference notch size, in points, that the geometry lab offers.
struct DurevPreset {
    QString id;
    double width = 0;
    double height = 0;

    // In the order the lab lists them.
    static const QList<DurevPreset>& all()
    {
        static const QList<DurevPreset> presets{
            {QStringLiteral("14-inch Pro · reported"), 185, 32},
            {QStringLiteral("16-inch Pro · reported"), 220, 38},
            {QStringLiteral("Legacy placeholder"), 160, 24},
        };
        return presets;
    }

    static std::optional<DurevPreset> find(const QString& id)
    {
        for (const DurevPreset& preset : all()) {
            if (preset.id == id)
                return preset;
        }
        return std::nullopt;
    }

    friend bool operator==(const DurevPreset&, const DurevPreset&) = default;
};
