#pragma once

#include "DockBatteryModel.h"

class ChargingLiveActivityModel;

// The dock's battery card reads the charging model: the same snapshot as the
// battery rim, so the two never disagree.
class ChargingDockBatterySource : public DockBatterySource {
    Q_OBJECT
public:
    explicit ChargingDockBatterySource(ChargingLiveActivityModel& model, QObject* parent = nullptr);

    std::optional<DockBatteryReading> reading() const override;
    bool batteryAbsent() const override;
    void start() override;

private:
    ChargingLiveActivityModel& m_model;
};
