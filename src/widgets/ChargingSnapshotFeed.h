#pragma once

#include "LiveInputSources.h"

class ChargingLiveActivityModel;

// Hands the charging model's battery reading to the live styles (the battery
// rim), as they read it at every frame.
class ChargingSnapshotFeed : public ChargingSnapshotSource {
    Q_OBJECT
public:
    explicit ChargingSnapshotFeed(ChargingLiveActivityModel& model, QObject* parent = nullptr);
    std::optional<ChargingSnapshot> snapshot() const override;

private:
    ChargingLiveActivityModel& m_model;
};
