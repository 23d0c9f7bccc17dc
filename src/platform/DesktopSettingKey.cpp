// GIO first: its headers name struct members "signals", which Qt defines away.
#include <gio/gio.h>

#include "DesktopSettingKey.h"

struct DesktopSettingKey::Store {
    GSettings* settings = nullptr;
    gulong handler = 0;
    QByteArray key;
    std::function<void(bool)> changed;

    static void onChanged(GSettings* settings, const gchar* key, gpointer data)
    {
        auto* store = static_cast<Store*>(data);
        if (store->key != key)
            return;
        store->changed(g_settings_get_boolean(settings, key));
    }
};

DesktopSettingKey::DesktopSettingKey(const QString& schema, const QString& key, std::function<void(bool)> changed)
{
    // Looked up first: GSettings aborts the process for an unknown schema or key.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return;
    const QByteArray schemaName = schema.toUtf8();
    const QByteArray keyName = key.toUtf8();
    GSettingsSchema* found = g_settings_schema_source_lookup(source, schemaName.constData(), TRUE);
    if (!found)
        return;
    bool usable = false;
    if (g_settings_schema_has_key(found, keyName.constData())) {
        GSettingsSchemaKey* entry = g_settings_schema_get_key(found, keyName.constData());
        usable = g_variant_type_equal(g_settings_schema_key_get_value_type(entry), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(entry);
    }
    if (usable) {
        m_store = std::make_unique<Store>();
        m_store->settings = g_settings_new_full(found, nullptr, nullptr);
        m_store->key = keyName;
        m_store->changed = std::move(changed);
        // The detailed signal alone: the store emits it only for this key.
        const QByteArray signal = "changed::" + keyName;
        m_store->handler = g_signal_connect(m_store->settings, signal.constData(), G_CALLBACK(&Store::onChanged),
                                            m_store.get());
        // Reading subscribes: some back ends report changes only of keys read.
        g_settings_get_boolean(m_store->settings, keyName.constData());
    }
    g_settings_schema_unref(found);
}

DesktopSettingKey::~DesktopSettingKey()
{
    if (!m_store)
        return;
    g_signal_handler_disconnect(m_store->settings, m_store->handler);
    g_object_unref(m_store->settings);
}

std::optional<bool> DesktopSettingKey::value() const
{
    if (!m_store)
        return std::nullopt;
    return bool(g_settings_get_boolean(m_store->settings, m_store->key.constData()));
}
