/*
 * Builds field tables for the built-in VRML 97 node types by asking Coin: one instance of the
 * matching "VRML"-prefixed Coin class is made, its field data read, and each field's type name and
 * category recorded. Results, null ones for unknown names included, are cached under a mutex so
 * each name is worked out once per process.
 */
#include "vrmltypes.h"

#include "vrml/vrmlsetup.h"
#include "vrmlnodes.h"
#include "vrmlsyntax.h"

#include <Inventor/SbName.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/fields/SoFieldData.h>
#include <Inventor/nodes/SoNode.h>

#include <mutex>

using VrmlSyntax::shapeOf;

// VRML 97 node types with Coin's own field tables.
std::shared_ptr<const VrmlNodeType> vrml97Type(const QByteArray &name)
{
    // The mutex is held through the whole build, so two threads asking for one name never both
    // build it.
    static std::mutex mutex;
    static QHash<QByteArray, std::shared_ptr<const VrmlNodeType>> cache;
    const std::lock_guard lock(mutex);
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    std::shared_ptr<const VrmlNodeType> result;
    // A zero kind means the name is no VRML 97 type; the null result is still cached.
    if (const unsigned kind = vrml97KindOf(name)) {
        initCoin();
        // "Transform", for instance, is looked up as Coin's "VRMLTransform".
        const SoType coinType = SoType::fromName(SbName(("VRML" + name).constData()));
        // An unregistered or abstract Coin type leaves the result null.
        if (coinType != SoType::badType() && coinType.canCreateInstance()) {
            auto type = std::make_shared<VrmlNodeType>();
            type->name = type->emitName = QByteArray(name.constData(), name.size());
            type->kind = kind;
            type->builtin = true;
            auto *node = static_cast<SoNode *>(coinType.createInstance());
            // The ref before use and the unref after let Coin delete the instance once the fields
            // are read.
            node->ref();
            const SoFieldData *data = node->getFieldData();
            for (int i = 0; data && i < data->getNumFields(); ++i) {
                const SoField *field = data->getField(node, i);
                const QByteArray fieldType = field->getTypeId().getName().getString();
                if (!shapeOf(fieldType))
                    continue; // Coin's own fields (render caching and such) are not VRML
                VrmlFieldDecl decl;
                decl.type = fieldType;
                // Coin's field kinds map one to one; anything else counts as a plain field.
                switch (field->getFieldType()) {
                case SoField::EVENTIN_FIELD:
                    decl.category = VrmlFieldDecl::EventIn;
                    break;
                case SoField::EVENTOUT_FIELD:
                    decl.category = VrmlFieldDecl::EventOut;
                    break;
                case SoField::EXPOSED_FIELD:
                    decl.category = VrmlFieldDecl::ExposedField;
                    break;
                default:
                    decl.category = VrmlFieldDecl::Field;
                    break;
                }
                type->fields.insert(QByteArray(data->getFieldName(i).getString()), decl);
            }
            node->unref();
            result = type;
        }
    }
    cache.insert(QByteArray(name.constData(), name.size()), result); // a copy: name may be borrowed
    return result;
}
