#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One boolean of the desktop's settings store (GSettings), read in process and
// followed as it changes. A schema or key the desktop does not have, or one of
// another type, reads as nothing and never calls back. Changes arrive on the
// thread that made the key, through its event loop.
class DesktopSettingKey {
public:
    DesktopSettingKey(const QString& schema, const QString& key, std::function<void(bool)> changed);
    ~DesktopSettingKey();
    DesktopSettingKey(const DesktopSettingKey&) = delete;
    DesktopSettingKey& operator=(const DesktopSettingKey&) = delete;

    std::optional<bool> value() const;

private:
    struct Store;
    std::unique_ptr<Store> m_store;
};
