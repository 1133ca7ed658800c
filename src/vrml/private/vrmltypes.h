#pragma once

#include <QByteArray>
#include <QHash>

#include <memory>

// A field of a node type or of a prototype's interface.
struct VrmlFieldDecl
{
    enum Category { Field, ExposedField, EventIn, EventOut };
    QByteArray type; // "SFVec3f", "MFNode"…
    Category category = Field;
};

// A node type as prepared text uses it: one of the VRML 97 types or a prototype.
struct VrmlNodeType
{
    QByteArray name;     // as the file writes it
    QByteArray emitName; // as the prepared text writes it: every prototype gets a name of its own
    QHash<QByteArray, VrmlFieldDecl> fields;
    unsigned kind = 0; // VrmlKind bits; 0 for a prototype whose instances are left out
    int depth = 1;     // levels of nodes that one instance adds
    qint64 cost = 1;   // bytes (roughly) that one instance takes once expanded
    bool builtin = false;
};

// The VRML 97 node type of that name, with the fields Coin reads for it; null for other names.
std::shared_ptr<const VrmlNodeType> vrml97Type(const QByteArray &name);
