// GLib's headers use `signals` as a name; keep Qt's keyword (maybe already defined by a
// precompiled header) out of their way.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "Platform/Desktop/GSettingsReader.h"

#include <memory>

namespace vimble::GSettingsReader {

namespace {

struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

} // namespace

std::optional<std::map<QString, QStringList>> stringLists(const QString& schemaId,
                                                          const QStringList& keys) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return std::nullopt;
    }
    const QByteArray id = schemaId.toUtf8();
    const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        g_settings_schema_source_lookup(source, id.constData(), TRUE));
    if (!schema) {
        return std::nullopt;
    }
    const std::unique_ptr<GSettings, ObjectUnref> settings(
        g_settings_new_full(schema.get(), nullptr, nullptr));
    std::map<QString, QStringList> values;
    for (const QString& key : keys) {
        const QByteArray name = key.toUtf8();
        if (!g_settings_schema_has_key(schema.get(), name.constData())) {
            continue;
        }
        const std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref> schemaKey(
            g_settings_schema_get_key(schema.get(), name.constData()));
        if (!g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey.get()),
                                  G_VARIANT_TYPE_STRING_ARRAY)) {
            continue;
        }
        const std::unique_ptr<GVariant, VariantUnref> value(
            g_settings_get_value(settings.get(), name.constData()));
        if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
            continue;
        }
        QStringList strings;
        gsize count = 0;
        const gchar** items = g_variant_get_strv(value.get(), &count);
        for (gsize i = 0; i < count; ++i) {
            strings.append(QString::fromUtf8(items[i]));
        }
        g_free(items);
        values.emplace(key, std::move(strings));
    }
    return values;
}

} // namespace vimble::GSettingsReader
