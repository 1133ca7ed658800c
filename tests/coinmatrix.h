#pragma once

// The matrix Coin makes of a component's written VRML, to hold the numbers the editor writes
// against what Coin draws.

#include "files/vrmlwriter.h"
#include "vrml/vrmlloader.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoSearchAction.h>

#include <QDebug>
#include <QDir>
#include <QString>

#include <cmath>

// The matrix Coin makes of the record's VRML text, from the shape's point of view.
inline SbMatrix coinMatrix(const GeometryRecord &record)
{
    const VrmlLoadResult loaded = loadVrmlText(VrmlText({record}), QStringLiteral("one.wrl"), QDir::tempPath());
    if (!loaded.ok()) {
        qWarning() << loaded.detail;
        return SbMatrix::identity();
    }
    SoSearchAction search;
    search.setType(SoVRMLShape::getClassTypeId());
    search.apply(loaded.root.get());
    if (!search.getPath())
        return SbMatrix::identity();
    SoGetMatrixAction matrix(SbViewportRegion(100, 100));
    matrix.apply(search.getPath());
    return matrix.getMatrix();
}

inline bool sameMatrix(const SbMatrix &a, const SbMatrix &b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::abs(a[i][j] - b[i][j]) > 1e-4f)
                return false;
    return true;
}

inline QString matrixText(const SbMatrix &m)
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("[%1 %2 %3 %4]").arg(m[i][0]).arg(m[i][1]).arg(m[i][2]).arg(m[i][3]);
    return text;
}
