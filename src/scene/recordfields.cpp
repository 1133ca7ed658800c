#include "scene/recordfields.h"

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
            return QString::fromUtf8(field.label);
    }
    return name;
}
