/*
 * Wraps one GSettings key through GIO opened at run time. Before anything is created, a schema
 * source confirms that the schema exists and that the key is a string or a boolean. Handle owns
 * the GSettings object and the change-signal connection, and releases both when the value is
 * destroyed. While settings is null, every getter returns none and every setter returns false.
 * GIO's change callback reaches Qt as the changed signal, through the object pointer registered as
 * user data.
 */
#include "Platform/Desktop/GSettingsValue.h"

#include "Platform/Desktop/GioLibrary.h"
#include "Platform/Files/PlatformFiles.h"

namespace vimble {

struct GSettingsValue::Handle {
    GSettings* settings = nullptr;
    QByteArray key;
    // Set from the key's type at lookup. True routes reads and writes through the boolean calls,
    // false through the string calls.
    bool isFlag = false;
    // Zero means no handler was connected.
    gulong connection = 0;

    // `settings` is only made once GIO is open.
    ~Handle() {
        if (settings != nullptr) {
            if (connection != 0) {
                // The handler is removed before the unref, since it carries a raw pointer to the
                // GSettingsValue being destroyed.
                gio()->g_signal_handler_disconnect(settings, connection);
            }
            gio()->g_object_unref(settings);
        }
    }
};

namespace {

// The schema when it exists and has a string-valued or boolean key of that name.
GSettingsSchema* lookUp(const GioLibrary& lib, const GSettingsValue::Source& source,
                        const QByteArray& schema, const QByteArray& key, bool* isFlag) {
    GSettingsSchemaSource* schemas = nullptr;
    // An empty directory means the system's default source. That source is borrowed, so it gets
    // its own reference here to balance the unref below. A directory source comes back already
    // owned.
    if (source.schemaDirectory.isEmpty()) {
        schemas = lib.g_settings_schema_source_get_default();
        if (schemas != nullptr) {
            lib.g_settings_schema_source_ref(schemas);
        }
    } else {
        schemas = lib.g_settings_schema_source_new_from_directory(
            files::encodedPath(source.schemaDirectory).constData(), nullptr, FALSE, nullptr);
    }
    if (schemas == nullptr) {
        return nullptr;
    }
    // TRUE lets the lookup also search the source's parent sources.
    GSettingsSchema* found = lib.g_settings_schema_source_lookup(schemas, schema.constData(), TRUE);
    lib.g_settings_schema_source_unref(schemas);
    if (found == nullptr) {
        return nullptr;
    }
    bool usable = false;
    // get_key is only called for a key the schema is known to have.
    if (lib.g_settings_schema_has_key(found, key.constData())) {
        GSettingsSchemaKey* entry = lib.g_settings_schema_get_key(found, key.constData());
        // Enumerations are strings too.
        const GVariantType* type = lib.g_settings_schema_key_get_value_type(entry);
        *isFlag = lib.g_variant_type_equal(type, G_VARIANT_TYPE_BOOLEAN);
        // Any other type, such as an integer or a string list, makes the key unusable, and the
        // schema reference from the lookup is dropped.
        usable = *isFlag || lib.g_variant_type_equal(type, G_VARIANT_TYPE_STRING);
        lib.g_settings_schema_key_unref(entry);
    }
    if (!usable) {
        lib.g_settings_schema_unref(found);
        return nullptr;
    }
    return found;
}

// Runs on GLib's main context. owner is the GSettingsValue passed as user data when the signal was
// connected.
void onChanged(GSettings*, const gchar*, gpointer owner) {
    emit static_cast<GSettingsValue*>(owner)->changed();
}

} // namespace

GSettingsValue::GSettingsValue(const QString& schema, const QString& key, QObject* parent)
    : GSettingsValue(schema, key, Source{}, parent) {}

GSettingsValue::GSettingsValue(const QString& schema, const QString& key, const Source& source,
                               QObject* parent)
    : QObject(parent)
    , m_handle(std::make_unique<Handle>()) {
    // Without GIO every key reads as missing.
    const GioLibrary* lib = gio();
    if (lib == nullptr) {
        return;
    }
    m_handle->key = key.toUtf8();
    GSettingsSchema* found =
        lookUp(*lib, source, schema.toUtf8(), m_handle->key, &m_handle->isFlag);
    // The key name is stored before the lookup. If the schema turns out unusable, settings stays
    // null.
    if (found == nullptr) {
        return;
    }
    // A null backend makes GSettings use the default backend, which holds the user's settings. The
    // memory backend is unreffed right away because the settings object takes its own reference to
    // it.
    GSettingsBackend* backend = source.inMemory ? lib->g_memory_settings_backend_new() : nullptr;
    m_handle->settings = lib->g_settings_new_full(found, backend, nullptr);
    if (backend != nullptr) {
        lib->g_object_unref(backend);
    }
    // The settings object keeps its own reference to the schema, so the lookup's reference is
    // dropped here.
    lib->g_settings_schema_unref(found);
    // A detailed signal name such as "changed::color-scheme" means only this key's changes call
    // onChanged.
    const QByteArray signal = "changed::" + m_handle->key;
    m_handle->connection =
        lib->g_signal_connect_data(m_handle->settings, signal.constData(), G_CALLBACK(onChanged),
                                   this, nullptr, GConnectFlags{});
    // GSettings only reports changes of keys that were read once.
    lib->g_variant_unref(lib->g_settings_get_value(m_handle->settings, m_handle->key.constData()));
}

GSettingsValue::~GSettingsValue() = default;

std::optional<QString> GSettingsValue::value() const {
    // A boolean key reads as none here, just as a string key reads as none in flag().
    if (m_handle->settings == nullptr || m_handle->isFlag) {
        return std::nullopt;
    }
    const GioLibrary* lib = gio();
    // get_string returns a newly allocated copy, which is freed once it has been converted.
    gchar* text = lib->g_settings_get_string(m_handle->settings, m_handle->key.constData());
    QString result = QString::fromUtf8(text);
    lib->g_free(text);
    return result;
}

bool GSettingsValue::setValue(const QString& value) {
    if (m_handle->settings == nullptr || m_handle->isFlag) {
        return false;
    }
    // The result comes from GSettings itself, which returns false for a key that is not writable.
    return gio()->g_settings_set_string(m_handle->settings, m_handle->key.constData(),
                                        value.toUtf8().constData()) != FALSE;
}

std::optional<bool> GSettingsValue::flag() const {
    if (m_handle->settings == nullptr || !m_handle->isFlag) {
        return std::nullopt;
    }
    return gio()->g_settings_get_boolean(m_handle->settings, m_handle->key.constData()) != FALSE;
}

bool GSettingsValue::setFlag(bool value) {
    if (m_handle->settings == nullptr || !m_handle->isFlag) {
        return false;
    }
    return gio()->g_settings_set_boolean(m_handle->settings, m_handle->key.constData(), value) !=
           FALSE;
}

bool desktopReducesMotion() {
    const GSettingsValue animations(QStringLiteral("org.gnome.desktop.interface"),
                                    QStringLiteral("enable-animations"));
    // A fresh GSettingsValue is built on each call, schema lookup included. Because none becomes
    // true here, only an explicit false reduces motion.
    return !animations.flag().value_or(true);
}

std::optional<bool> prefersDarkFromColorScheme(const std::optional<QString>& value) {
    // An empty optional compares unequal to any string, so no value falls through to none.
    if (value == QLatin1String("prefer-dark")) {
        return true;
    }
    if (value == QLatin1String("prefer-light")) {
        return false;
    }
    return std::nullopt;
}

} // namespace vimble
