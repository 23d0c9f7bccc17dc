#pragma once

#include "LiveInputSources.h"

class ChargingLiveActivityModel;

// Hands the charging model's battery reading to the live styles (the battery
// rim), as they read it at every frame. Tells of a change only when what the
// rim draws changes, so a reading every 30 s that finds the same battery
// wakes no style.
class ChargingSnapshotFeed : public ChargingSnapshotSource {
    Q_OBJECT
public:
    explicit ChargingSnapshotFeed(ChargingLiveActivityModel& model, QObject* parent = nullptr);
    std::optional<ChargingSnapshot> snapshot() const override;

private:
    static std::optional<ChargingSnapshot> convert(const ChargingLiveActivityModel& model);
    void update();

    ChargingLiveActivityModel& m_model;
    std::optional<ChargingSnapshot> m_snapshot;
};
