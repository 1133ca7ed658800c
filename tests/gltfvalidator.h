#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What the Khronos glTF validator says of glTF files (.glb, or .gltf with their .bin and images):
// empty when none has an error or a warning, otherwise its lines. A validator that is not there
// or does not run is a problem too, never a pass (the build installs it: web/CMakeLists.txt).
inline QString gltfValidatorProblems(const QStringList &files)
{
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QStringLiteral(PLOVERA_NODE), QStringList{QStringLiteral(PLOVERA_GLTF_VALIDATE)} + files);
    if (!node.waitForFinished(300000))
        return QStringLiteral("the glTF validator did not run: %1").arg(node.errorString());
    const QString said = QString::fromUtf8(node.readAll()).trimmed();
    if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("the glTF validator failed (exit %1)").arg(node.exitCode()) : said;
    return QString();
}
