#pragma once

#include "AppModel.h"

#include <QMetaObject>

class UtilityDockState;

// The app model's view of the dock state.
class UtilityDockServices : public DockServices {
public:
    explicit UtilityDockServices(UtilityDockState& state);
    ~UtilityDockServices() override;

    void shutdown() override;
    QStringList enabledTabs() const override;

private:
    UtilityDockState& m_state;
    QMetaObject::Connection m_enabledTabsConnection;
};
