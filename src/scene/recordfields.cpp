/*
 * Builds the field table once and answers lookups by field name or group key by scanning it in
 * order. recordFields fills a function-local static from forEachField on its first call. The
 * lookup functions only read that vector and return their argument unchanged when nothing matches.
 */
#include "scene/recordfields.h"

#include <QCoreApplication>

const std::vector<RecordField> &recordFields()
{
    static const std::vector<RecordField> fields = [] {
        std::vector<RecordField> all;
        const GeometryRecord record;
        forEachField(record, [&all](const RecordField &field, const auto &) { all.push_back(field); });
        return all;
    }();
    return fields;
}

QString recordFieldLabel(const QString &name)
{
    for (const RecordField &field : recordFields()) {
        if (name == QLatin1StringView(field.name))
            return QCoreApplication::translate("RecordField", field.label);
    }
    return name;
}

QString recordGroupLabel(const QString &group)
{
    for (const RecordField &field : recordFields()) {
        if (field.group ? group == QLatin1StringView(field.group) : group == QLatin1StringView(field.key)) {
            // A group's fields are labelled "位置 (X)", "位置 (有効)"…: the group is what comes first.
            const QString label = QCoreApplication::translate("RecordField", field.label);
            // Section 0 keeps everything before the first " (", so "位置 (X)" becomes "位置". A label
            // without " (" comes back whole.
            return label.section(QStringLiteral(" ("), 0, 0);
        }
    }
    return group;
}

QString recordGroupName(const QString &group)
{
    for (const RecordField &field : recordFields()) {
        if (field.group ? group == QLatin1StringView(field.group) : group == QLatin1StringView(field.key))
            return QString::fromLatin1(field.name).section(QLatin1Char('.'), 0, 0);
    }
    return group;
}
