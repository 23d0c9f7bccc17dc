#pragma once

#include <QString>
#include <QStringList>

// Sending a file to a nearby device.
class SharingService {
public:
    virtual ~SharingService() = default;
    // True when the service exists and was started.
    virtual bool send(const QString& path) = 0;
};

// Linux has no such service.
class UnavailableSharingService : public SharingService {
public:
    bool send(const QString&) override { return false; }
};

class MemorySharingService : public SharingService {
public:
    bool send(const QString& path) override
    {
        sent << path;
        return available;
    }
    bool available = true;
    QStringList sent;
};
