#include "scene/settingvalue.h"

QString SettingValue::toText() const
{
    switch (kind()) {
    case Kind::Integer:
        return QString::number(integer());
    case Kind::Text:
        return text();
    case Kind::Empty:
        break;
    }
    return QString();
}
