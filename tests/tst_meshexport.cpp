/*
 * Tests the mesh exporter by writing small scenes to each mesh format and reading every file back
 * with a reader other than the exporter: assimp, tinygltf, Qt's XML stream reader, libzip, or Coin
 * itself. Coin's own tessellation of the same scene, gathered by coinFacts, is the reference. Each
 * reader turns a file into one Facts per component, and the tests compare names, triangle counts,
 * bounding boxes, colours, alpha and texture addresses against that reference and against
 * kExpected. tableScene and kExpected are parallel lists: entry i of one describes component i of
 * the other. All files live in one temporary folder, which initTestCase fills with the inlined
 * part and the texture that the scenes name, so it must run before any export.
 */
#include "export/meshexport.h"
#include "export/textureaddress.h"
#include "files/vrmlwriter.h"
#include "fulldisk.h"
#include "gltfvalidator.h"
#include "testutil.h"
#include "vrml/vrmlloader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMatrix4x4>
#include <QQuaternion>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVector3D>
#include <QXmlStreamReader>

#include <Inventor/SoFullPath.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoShape.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <tiny_gltf.h>

#include <zip.h>

#include <cstring>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

// Registering these types lets them be data-driven test columns, read with QTest::addColumn and
// QFETCH.
Q_DECLARE_METATYPE(MeshFormat)
Q_DECLARE_METATYPE(MeshDetail)
Q_DECLARE_METATYPE(MeshUnit)
Q_DECLARE_METATYPE(GeometryRecord)

namespace {

// What a reader finds of one component (or of the whole file, for formats without components).
struct Facts
{
    // The name stays empty until a reader finds one; readers for single-mesh formats leave it so.
    explicit Facts(const QString &name = QString()) : name(name) {}

    QString name;
    // Summed over every mesh or primitive of the component, so a component of two boxes counts 24.
    int triangles = 0;
    // The box starts inverted so that the first included point sets both corners; a Facts that
    // never sees a point keeps min above max.
    QVector3D min{1e30f, 1e30f, 1e30f};
    QVector3D max{-1e30f, -1e30f, -1e30f};
    QVector3D colour; // the diffuse colour, or the emissive one of a shape drawn in one flat colour
    // Opaque until a reader finds a material that says otherwise.
    float alpha = 1;
    // The address as the file stores it, which for glTF is a percent-encoded URI.
    QString texture;
    // Whether the mesh carries texture coordinates; a textured component must have them and an
    // untextured one must not.
    bool uvs = false;

    // Grows the box axis by axis, so the corners need not come from one point.
    void include(const QVector3D &p)
    {
        min = QVector3D(std::min(min.x(), p.x()), std::min(min.y(), p.y()), std::min(min.z(), p.z()));
        max = QVector3D(std::max(max.x(), p.x()), std::max(max.y(), p.y()), std::max(max.z(), p.z()));
    }
};

// QString::number uses the 'g' format with six significant digits, so π/2 is written as "1.5708",
// close enough for the 0.02 tolerance of round shapes.
SettingValue text(double v)
{
    return SettingValue(QString::number(v));
}

// Starts from the default record and sets only name, kind, shape text and position, so every other
// setting keeps its default.
GeometryRecord record(const QString &name, std::int16_t kind, const QString &params, QVector3D at)
{
    GeometryRecord r;
    InitDefaultRecord(r);
    r.Name = name;
    r.ShapeKind = kind;
    r.ShapeParams = params;
    // The last field is the setting's Enabled flag, the same field that tableScene switches off
    // for the flat cone's Color1.
    r.Position = {text(at.x()), text(at.y()), text(at.z()), kTrue};
    return r;
}

void colour(GeometryRecord &r, double red, double green, double blue)
{
    r.Color1 = {text(red), text(green), text(blue), kTrue};
}

// Holds the markup characters and quotes that XML, VRML DEF names and HTML each have to escape or
// replace; readsBackPerComponent_data lists what each format turns it into.
const QString kOddName = u"a <b> & \"c\""_s;

// Five components: a textured, transparent, glowing box; a sphere; a turned cylinder with a name
// full of markup; a cone without any colour (drawn flat); an inlined file.
Scene tableScene()
{
    // A 2×1×1 box centred at (1, 2, 3) spans x 0..2, y 1.5..2.5 and z 2.5..3.5, the first row of
    // kExpected.
    GeometryRecord box = record(u"box"_s, ShapeKind::Box, u"size 2 1 1"_s, {1, 2, 3});
    colour(box, 1, 0, 0);
    // Color2 gives the box a green glow; readers still report red, because Facts takes the
    // emissive colour only when the diffuse one is black.
    box.Color2 = {text(0), text(0.5), text(0), kTrue};
    // Transparency 0.25 becomes alpha 0.75 in kExpected.
    box.Transparency = {text(0.25), kTrue};
    // The address uses a backslash and is relative to the scene's folder; read back from the out
    // folder it must become "../tex/green.png".
    box.Texture = {kTrue, u"tex\\green.png"_s, 1, 0};
    GeometryRecord ball = record(u"ball"_s, ShapeKind::Sphere, u"radius 0.5"_s, {-2, 0, 0});
    colour(ball, 0, 0, 1);
    // Parameters are separated by CRLF, one per line.
    GeometryRecord can = record(kOddName, ShapeKind::Cylinder, u"radius 0.5\r\nheight 2"_s, {0, 0, -3});
    colour(can, 1, 1, 0);
    // A quarter turn about x lays the cylinder's height, which runs along y, onto z: height 2
    // centred at z = -3 spans -4..-2.
    can.Rotation = {text(1), text(0), text(0), text(M_PI / 2), kTrue};
    GeometryRecord flat = record(u"flat"_s, ShapeKind::Cone, u"bottomRadius 1\r\nheight 1"_s, {0, 5, 0});
    // With its diffuse colour turned off the cone is drawn flat, and readers report the VRML
    // default diffuse of 0.8 grey.
    flat.Color1.Enabled = kFalse;
    // The inlined file is the red default cone written by initTestCase, bottom radius 1 and height
    // 2, so at x = 5 it spans x 4..6 and y -1..1.
    GeometryRecord part = record(u"部品 5"_s, ShapeKind::External, u"parts\\red.wrl"_s, {5, 0, 0});
    return {box, ball, can, flat, part};
}

// The bounds, colour, alpha and texturing each reader must find for one component of tableScene,
// in world coordinates with Y up.
struct Expected
{
    QVector3D min, max;
    float tolerance; // round shapes are polygons inside the true shape
    QVector3D colour;
    float alpha;
    bool textured;
};

// Order matches tableScene: box, ball, cylinder, flat cone, inlined cone.
const Expected kExpected[] = {
    {{0, 1.5f, 2.5f}, {2, 2.5f, 3.5f}, 1e-5f, {1, 0, 0}, 0.75f, true},
    {{-2.5f, -0.5f, -0.5f}, {-1.5f, 0.5f, 0.5f}, 0.02f, {0, 0, 1}, 1, false},
    {{-0.5f, -0.5f, -4}, {0.5f, 0.5f, -2}, 0.02f, {1, 1, 0}, 1, false},
    {{-1, 4.5f, -1}, {1, 5.5f, 1}, 0.02f, {0.8f, 0.8f, 0.8f}, 1, false},
    {{4, -1, -1}, {6, 1, 1}, 0.02f, {1, 0, 0}, 1, false},
};

// Coin's own triangles and colours, per top-level node (at its default complexity), read straight
// from the graph: what the exporter must reproduce, and how a VRML output is read back.
QList<Facts> coinFacts(SoSeparator *root)
{
    // One entry per top-level child of root, even a child that draws nothing; entries stay at zero
    // triangles in that case.
    QList<Facts> facts;
    // A new separator so the complexity node governs every child without changing root.
    CoinRef<SoSeparator> top(new SoSeparator);
    // Fixed object-space complexity 0.5 so Coin's tessellation is a known reference; the
    // exporter's Normal detail must give the same triangle counts.
    auto *complexity = new SoComplexity;
    complexity->type = SoComplexity::OBJECT_SPACE;
    complexity->value = 0.5f;
    top->addChild(complexity);
    // The complexity node sits at index 0 of top, so root's child c becomes child c + 1; the
    // callbacks subtract one to find its Facts.
    for (int c = 0; c < root->getNumChildren(); ++c) {
        top->addChild(root->getChild(c));
        facts.append(Facts(QString::fromUtf8(root->getChild(c)->getName().getString())));
    }
    // The action's callbacks are plain functions taking a void pointer, so the list reaches them
    // through this struct.
    struct Walk
    {
        QList<Facts> *facts;
    } walk{&facts};
    SoCallbackAction action;
    action.addPreCallback(
        SoShape::getClassTypeId(),
        [](void *data, SoCallbackAction *a, const SoNode *) {
            const auto *path = static_cast<const SoFullPath *>(a->getCurPath());
            // Index 1 of the full path is the top-level child that holds this shape, whatever
            // depth the shape is at.
            Facts &f = (*static_cast<Walk *>(data)->facts)[path->getIndex(1) - 1];
            SbColor ambient, diffuse, specular, emission;
            float shininess, transparency;
            a->getMaterial(ambient, diffuse, specular, emission, shininess, transparency);
            // Each shape overwrites the component's colour and alpha, so in a component of several
            // shapes the last one visited wins.
            f.colour = QVector3D(diffuse[0], diffuse[1], diffuse[2]);
            f.alpha = 1 - transparency;
            // The node just above the geometry is the VRML Shape that owns its Appearance, when
            // the graph is VRML97.
            const SoNode *shape = path->getNode(path->getLength() - 2);
            // Shapes outside a VRML Shape have no Appearance node to read a texture from.
            if (!shape->isOfType(SoVRMLShape::getClassTypeId()))
                return SoCallbackAction::CONTINUE;
            // A shape without an appearance or a texture keeps an empty texture address.
            if (const auto *app = static_cast<const SoVRMLAppearance *>(
                    static_cast<const SoVRMLShape *>(shape)->appearance.getValue()))
                if (const auto *tex = static_cast<const SoVRMLImageTexture *>(app->texture.getValue()))
                    f.texture = QString::fromUtf8(tex->url[0].getString());
            return SoCallbackAction::CONTINUE;
        },
        &walk);
    // Called once per triangle Coin generates, so the count follows the complexity set above.
    action.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void *data, SoCallbackAction *a, const SoPrimitiveVertex *v1, const SoPrimitiveVertex *v2,
           const SoPrimitiveVertex *v3) {
            const auto *path = static_cast<const SoFullPath *>(a->getCurPath());
            Facts &f = (*static_cast<Walk *>(data)->facts)[path->getIndex(1) - 1];
            ++f.triangles;
            for (const SoPrimitiveVertex *v : {v1, v2, v3}) {
                SbVec3f p;
                // Points come in the shape's own coordinates; the model matrix places them in
                // world coordinates.
                a->getModelMatrix().multVecMatrix(v->getPoint(), p);
                f.include(QVector3D(p[0], p[1], p[2]));
            }
        },
        &walk);
    // The action walks top, so the complexity node applies and root itself is not traversed as a
    // whole.
    action.apply(top.get());
    return facts;
}

// Black diffuse means the material is drawn in its emissive colour, as for a shape with one flat
// colour.
QVector3D colourOf(const aiMaterial *m)
{
    aiColor3D diffuse(0, 0, 0);
    aiColor3D emissive(0, 0, 0);
    m->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    m->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
    // A material of diffuse (0, 0, 0) and emissive (0.8, 0.8, 0.8) yields the grey.
    const aiColor3D c = diffuse.IsBlack() ? emissive : diffuse;
    return QVector3D(c.r, c.g, c.b);
}

// Adds one mesh of a node's meshes to its component: triangles, placed points and the material's
// colour, opacity, texture and texture coordinates.
void addMesh(Facts &f, const aiScene *scene, const aiMesh *mesh, const aiMatrix4x4 &transform)
{
    // The scene is read without post-processing, so these are the faces as stored.
    f.triangles += int(mesh->mNumFaces);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        // Points are placed by the transform accumulated down to the node, giving world
        // coordinates.
        const aiVector3D p = transform * mesh->mVertices[v];
        f.include(QVector3D(p.x, p.y, p.z));
    }
    // Material, texture and UV flag are overwritten per mesh, so the last mesh of a node decides
    // them.
    const aiMaterial *m = scene->mMaterials[mesh->mMaterialIndex];
    f.colour = colourOf(m);
    m->Get(AI_MATKEY_OPACITY, f.alpha);
    aiString texture;
    // Only a diffuse texture in slot 0 counts as the component's texture.
    if (m->Get(AI_MATKEY_TEXTURE_DIFFUSE(0), texture) == AI_SUCCESS)
        f.texture = QString::fromUtf8(texture.C_Str());
    f.uvs = mesh->HasTextureCoords(0);
}

// Every node with meshes is a component.
void collect(const aiScene *scene, const aiNode *node, const aiMatrix4x4 &parent, QList<Facts> &out)
{
    // The node's transform is applied after its parent's, so children inherit every ancestor's
    // placement.
    const aiMatrix4x4 transform = parent * node->mTransformation;
    // A node without meshes makes no component but still passes its transform to its children.
    if (node->mNumMeshes > 0) {
        Facts f(QString::fromUtf8(node->mName.C_Str()));
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            addMesh(f, scene, scene->mMeshes[node->mMeshes[i]], transform);
        out << f;
    }
    // Pre-order, so components appear in the order of the file's node tree.
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        collect(scene, node->mChildren[i], transform, out);
}

QList<Facts> assimpFacts(const QString &path)
{
    Assimp::Importer importer;
    // Flags 0 ask assimp for no post-processing: no triangulation, joining or normal generation
    // that could hide what the exporter wrote.
    const aiScene *scene = importer.ReadFile(QFile::encodeName(path).toStdString(), 0);
    if (!scene) {
        qWarning("assimp cannot read %s: %s", qPrintable(path), importer.GetErrorString());
        // An empty list on failure makes the callers' size comparisons fail instead of indexing a
        // null scene.
        return {};
    }
    QList<Facts> facts;
    collect(scene, scene->mRootNode, aiMatrix4x4(), facts);
    return facts;
}

// A node's own transform: its matrix, or its translation, rotation and scale.
QMatrix4x4 nodeMatrix(const tinygltf::Node &node)
{
    QMatrix4x4 m;
    // A glTF matrix is sixteen numbers in column-major order; when present it replaces
    // translation, rotation and scale.
    if (node.matrix.size() == 16) {
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                m(row, column) = float(node.matrix[size_t(column * 4 + row)]);
        return m;
    }
    // Otherwise the node's transform is T·R·S, applied to a point as scale first, then rotation,
    // then translation.
    if (node.translation.size() == 3)
        m.translate(float(node.translation[0]), float(node.translation[1]), float(node.translation[2]));
    if (node.rotation.size() == 4)
        m.rotate(QQuaternion(float(node.rotation[3]), float(node.rotation[0]), float(node.rotation[1]),
                             float(node.rotation[2])));
    if (node.scale.size() == 3)
        m.scale(float(node.scale[0]), float(node.scale[1]), float(node.scale[2]));
    return m;
}

// The points of a VEC3 float accessor.
QList<QVector3D> points(const tinygltf::Model &model, int index)
{
    const tinygltf::Accessor &accessor = model.accessors[size_t(index)];
    const tinygltf::BufferView &view = model.bufferViews[size_t(accessor.bufferView)];
    // Element 0 starts at the buffer view's offset plus the accessor's offset.
    const unsigned char *data = model.buffers[size_t(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
    // A view without a stride is tightly packed: three floats of four bytes make 12.
    const size_t stride = view.byteStride ? view.byteStride : 12;
    QList<QVector3D> found;
    for (size_t i = 0; i < accessor.count; ++i) {
        float p[3];
        // Copying the bytes avoids reading floats at addresses that may be misaligned.
        std::memcpy(p, data + i * stride, sizeof p);
        found << QVector3D(p[0], p[1], p[2]);
    }
    return found;
}

void addNode(const tinygltf::Model &model, int index, const QMatrix4x4 &parent, QList<Facts> &facts)
{
    const tinygltf::Node &node = model.nodes[size_t(index)];
    // Parent first, then the node's own transform, the same order as collect uses for assimp.
    const QMatrix4x4 transform = parent * nodeMatrix(node);
    if (node.mesh >= 0) {
        Facts f(QString::fromStdString(node.name));
        for (const tinygltf::Primitive &primitive : model.meshes[size_t(node.mesh)].primitives) {
            // Assumes indexed triangle lists: 36 indices make 12 triangles.
            f.triangles += int(model.accessors[size_t(primitive.indices)].count / 3);
            // Every point where the node puts it.
            for (const QVector3D &p : points(model, primitive.attributes.at("POSITION")))
                f.include(transform.map(p));
            // Texture coordinates in set 0 are the ones a base colour texture uses.
            f.uvs = primitive.attributes.count("TEXCOORD_0") > 0;
            const tinygltf::Material &m = model.materials[size_t(primitive.material)];
            const std::vector<double> &base = m.pbrMetallicRoughness.baseColorFactor;
            // The base colour factor gives the diffuse colour; a black one means the shape is
            // drawn flat in its emissive colour.
            f.colour = QVector3D(float(base[0]), float(base[1]), float(base[2]));
            if (f.colour.isNull() && m.emissiveFactor.size() == 3)
                f.colour =
                    QVector3D(float(m.emissiveFactor[0]), float(m.emissiveFactor[1]), float(m.emissiveFactor[2]));
            // The fourth element of the base colour factor is the alpha.
            f.alpha = float(base[3]);
            const int texture = m.pbrMetallicRoughness.baseColorTexture.index;
            // Index -1 means no base colour texture; otherwise the image's URI is kept undecoded.
            if (texture >= 0)
                f.texture = QString::fromStdString(model.images[size_t(model.textures[size_t(texture)].source)].uri);
        }
        facts << f;
    }
    for (const int child : node.children)
        addNode(model, child, transform, facts);
}

bool readGltf(const QString &path, tinygltf::Model &model)
{
    tinygltf::TinyGLTF loader;
    // The image loader accepts every image without decoding it, so a model loads whether or not
    // its textures can be read, and only the URIs matter here.
    loader.SetImageLoader([](tinygltf::Image *, int, std::string *, std::string *, int, int, const unsigned char *, int,
                             void *) { return true; },
                          nullptr);
    std::string error, warning;
    const std::string file = QFile::encodeName(path).toStdString();
    // The suffix decides between the binary and the JSON form.
    const bool read = path.endsWith(u".glb"_s) ? loader.LoadBinaryFromFile(&model, &error, &warning, file)
                                               : loader.LoadASCIIFromFile(&model, &error, &warning, file);
    if (!read)
        qWarning("tinygltf cannot read %s: %s", qPrintable(path), error.c_str());
    return read;
}

// The second glTF reader: every node with a mesh, in the order of the scene's tree.
QList<Facts> tinyGltfFacts(const QString &path)
{
    tinygltf::Model model;
    if (!readGltf(path, model))
        return {};
    QList<Facts> facts;
    // Every scene's root nodes, so components of all scenes are listed.
    for (const tinygltf::Scene &scene : model.scenes)
        for (const int node : scene.nodes)
            addNode(model, node, QMatrix4x4(), facts);
    return facts;
}

QVector3D numbers(QStringView text)
{
    // Missing parts read as 0: an empty attribute gives (0, 0, 0), which makes x3dFacts fall back
    // to the emissive colour.
    const QList<QStringView> parts = text.split(u' ', Qt::SkipEmptyParts);
    return QVector3D(parts.value(0).toFloat(), parts.value(1).toFloat(), parts.value(2).toFloat());
}

// X3D read as XML (assimp's X3D reader refuses an ImageTexture address): also proves it well-formed.
QList<Facts> x3dFacts(const QString &path)
{
    // A file that cannot be opened gives no components.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    QList<Facts> facts;
    while (!xml.atEnd()) {
        // Only start elements carry the attributes looked at below.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // Each Shape starts a component named by its DEF, and the elements that follow fill it
        // until the next Shape.
        if (xml.name() == u"Shape"_s) {
            facts.append(Facts(a.value(u"DEF"_s).toString()));
        } else if (facts.isEmpty()) {
            continue;
        } else if (xml.name() == u"Material"_s) {
            const QVector3D diffuse = numbers(a.value(u"diffuseColor"_s));
            facts.last().colour = diffuse.isNull() ? numbers(a.value(u"emissiveColor"_s)) : diffuse;
            // A Material without transparency reads an empty value as 0, giving alpha 1.
            facts.last().alpha = 1 - a.value(u"transparency"_s).toFloat();
        } else if (xml.name() == u"ImageTexture"_s) {
            // The URL is an MFString whose entries are quoted; removing the quotes leaves the
            // address.
            facts.last().texture = a.value(u"url"_s).toString().remove(u'"');
        } else if (xml.name() == u"IndexedFaceSet"_s) {
            // Each face ends with -1, so "0 1 2 -1 2 3 0 -1" counts two triangles, given the faces
            // are triangles.
            facts.last().triangles = int(a.value(u"coordIndex"_s).count(u"-1"_s));
        } else if (xml.name() == u"Coordinate"_s) {
            // Points are read in triples; a trailing incomplete triple is ignored.
            const QList<QStringView> v = a.value(u"point"_s).split(u' ', Qt::SkipEmptyParts);
            for (qsizetype i = 0; i + 2 < v.size(); i += 3)
                facts.last().include(QVector3D(v[i].toFloat(), v[i + 1].toFloat(), v[i + 2].toFloat()));
        } else if (xml.name() == u"TextureCoordinate"_s) {
            facts.last().uvs = true;
        }
    }
    if (xml.hasError())
        qWarning("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
    // Any XML error gives no components, so a malformed file fails every size comparison.
    return xml.hasError() ? QList<Facts>() : facts;
}

QList<Facts> vrmlFacts(const QString &path)
{
    // Reads back a VRML output through the project's own loader.
    const VrmlLoadResult loaded = loadVrml(path);
    if (!loaded.ok()) {
        qWarning("%s", qPrintable(loaded.detail));
        return {};
    }
    // Coin supplies triangles, boxes, colours and textures; only names and UV flags come from
    // elsewhere.
    QList<Facts> facts = coinFacts(loaded.root.get());
    // Coin reads a DEF name outside ASCII as underscores: the names come from the text.
    static const QRegularExpression def(u"^DEF (\\S+) Group\\{"_s, QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch &match : def.globalMatch(QString::fromUtf8(readAllOf(path))))
        names << match.captured(1);
    // If the text names a different number of components than Coin sees, the names cannot be
    // matched, and the empty list fails the test.
    if (names.size() != facts.size())
        return {};
    for (qsizetype i = 0; i < facts.size(); ++i) {
        facts[i].name = names[i];
        // Coin's walk reads no texture coordinates here, so a component counts as having UVs
        // exactly when it has a texture.
        facts[i].uvs = !facts[i].texture.isEmpty();
    }
    return facts;
}

bool isGltf(MeshFormat format)
{
    return format == MeshFormat::Glb || format == MeshFormat::Gltf;
}

// Wrapped in do-while so the macro is one statement; QVERIFY2 returns from the calling test
// function when the validator reports anything.
#define VERIFY_VALID_GLTF(path)                                                                                        \
    do {                                                                                                               \
        const QString problems = gltfValidatorProblems({path});                                                        \
        QVERIFY2(problems.isEmpty(), qPrintable(problems));                                                            \
    } while (false)

// One file of a zip archive; empty when it is not there.
QByteArray zipEntry(const QString &path, const char *name)
{
    int error = 0;
    // Opened read-only; a missing or unreadable archive yields empty bytes.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray bytes;
    zip_stat_t stat;
    // The entry's size must be known to size the buffer.
    if (zip_stat(archive, name, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
        if (zip_file_t *file = zip_fopen(archive, name, 0)) {
            bytes.resize(qsizetype(stat.size));
            // A short read clears the bytes, so a partly read entry looks the same as a missing
            // one.
            if (zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
                bytes.clear();
            zip_fclose(file);
        }
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return bytes;
}

// The model of a 3MF file read as XML: its unit, and per object its name, triangles, box and
// colour (the displaycolor of its base material, "#RRGGBB[AA]").
struct ThreeMfModel
{
    // The model element's unit attribute as written, such as "millimeter".
    QString unit;
    // One Facts per object element, in file order, with its vertices' box and its triangle count.
    QList<Facts> objects;
    // One displaycolor per object, chosen through the object's pindex; empty when the index names
    // no base.
    QStringList colours;
    // Set only when the whole model parsed without an XML error and every triangle's corners
    // exist.
    bool ok = false;
};

ThreeMfModel threeMfModel(const QString &path)
{
    ThreeMfModel model;
    // A missing model part gives the reader empty data.
    QXmlStreamReader xml(zipEntry(path, "3D/3dmodel.model"));
    QStringList bases;
    // The pindex of each object, in object order, resolved into colours once all bases are known.
    QList<int> pindex;
    QList<QVector3D> vertices;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"model"_s) {
            model.unit = a.value(u"unit"_s).toString();
        } else if (xml.name() == u"base"_s) {
            bases << a.value(u"displaycolor"_s).toString();
        } else if (xml.name() == u"object"_s) {
            model.objects << Facts(a.value(u"name"_s).toString());
            pindex << a.value(u"pindex"_s).toInt();
            // Vertex indices are per object, so each object starts a fresh vertex list.
            vertices.clear();
        } else if (xml.name() == u"vertex"_s) {
            vertices << QVector3D(a.value(u"x"_s).toFloat(), a.value(u"y"_s).toFloat(), a.value(u"z"_s).toFloat());
            model.objects.last().include(vertices.last());
        } else if (xml.name() == u"triangle"_s) {
            ++model.objects.last().triangles;
            // A triangle naming a vertex past those read so far returns early with ok still false.
            for (const QString &v : {u"v1"_s, u"v2"_s, u"v3"_s})
                if (a.value(v).toInt() >= vertices.size())
                    return model;
        }
    }
    if (xml.hasError()) {
        qWarning("%s: %s", qPrintable(path), qPrintable(xml.errorString()));
        return model;
    }
    // Resolved after the loop because base materials may come before or after the objects in the
    // file.
    for (const int i : pindex)
        model.colours << bases.value(i);
    model.ok = true;
    return model;
}

QString suffixOf(MeshFormat format)
{
    // Empty when the format has no entry in meshFormats.
    for (const MeshFormatInfo &info : meshFormats())
        if (info.format == format)
            return info.suffix;
    return QString();
}

// Compares axis by axis with an inclusive tolerance, not by distance: (0, 0, 0) and (0.02, 0.02,
// 0.02) are near at 0.02.
bool near(const QVector3D &a, const QVector3D &b, float tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance &&
           std::abs(a.z() - b.z()) <= tolerance;
}

QString describe(const QVector3D &v)
{
    return u"(%1 %2 %3)"_s.arg(v.x()).arg(v.y()).arg(v.z());
}

// What a glTF file holds beyond what each component looks like: how much it shares, and whether
// each triangle faces where its normals point once the nodes have placed it (a mirroring node
// turns its triangles round) and each accessor's bounds are its points'.
struct GltfSharing
{
    // Count of meshes in the file; shapes that share a mesh count once.
    int meshes = 0;
    int positionArrays = 0; // distinct POSITION accessors
    int materials = 0;
    int placedNodes = 0;   // nodes with a transform of their own
    int misfacing = 0;     // triangles that face away from their normals
    QStringList badBounds; // accessors whose min or max is not their points'
};

// Reads a tightly packed index accessor: four bytes per index for unsigned int, two otherwise.
QList<std::uint32_t> indicesOf(const tinygltf::Model &model, int index)
{
    const tinygltf::Accessor &accessor = model.accessors[size_t(index)];
    const tinygltf::BufferView &view = model.bufferViews[size_t(accessor.bufferView)];
    const unsigned char *data = model.buffers[size_t(view.buffer)].data.data() + view.byteOffset + accessor.byteOffset;
    QList<std::uint32_t> found;
    for (size_t i = 0; i < accessor.count; ++i) {
        if (accessor.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            std::uint32_t v;
            std::memcpy(&v, data + 4 * i, 4);
            found << v;
        } else {
            std::uint16_t v;
            std::memcpy(&v, data + 2 * i, 2);
            found << v;
        }
    }
    return found;
}

void checkNode(const tinygltf::Model &model, int index, const QMatrix4x4 &parent, GltfSharing &out)
{
    const tinygltf::Node &node = model.nodes[size_t(index)];
    // Counts a node as placed when any transform property is present, even one holding identity
    // values.
    if (!node.matrix.empty() || !node.translation.empty() || !node.rotation.empty() || !node.scale.empty())
        ++out.placedNodes;
    const QMatrix4x4 transform = parent * nodeMatrix(node);
    // A negative determinant means the node mirrors, like scale -1 1 1.
    const bool mirrors = transform.determinant() < 0;
    // Normals are carried by the inverse transpose so they stay perpendicular under non-uniform
    // scale.
    const QMatrix4x4 normals = transform.inverted().transposed();
    if (node.mesh >= 0) {
        for (const tinygltf::Primitive &primitive : model.meshes[size_t(node.mesh)].primitives) {
            const QList<QVector3D> p = points(model, primitive.attributes.at("POSITION"));
            const QList<QVector3D> n = points(model, primitive.attributes.at("NORMAL"));
            const QList<std::uint32_t> i = indicesOf(model, primitive.indices);
            for (qsizetype t = 0; t + 2 < i.size(); t += 3) {
                // The face direction comes from the winding of the placed corners.
                const QVector3D a = transform.map(p[i[t]]);
                QVector3D face =
                    QVector3D::crossProduct(transform.map(p[i[t + 1]]) - a, transform.map(p[i[t + 2]]) - a);
                // glTF reverses the front-face winding under a mirroring transform, so the face is
                // turned round to match what a viewer draws as front.
                if (mirrors)
                    face = -face;
                // The three vertex normals are summed for an average direction; only its sign
                // against the face matters.
                const QVector3D normal = normals.mapVector(n[i[t]] + n[i[t + 1]] + n[i[t + 2]]);
                // A dot product of zero also counts as misfacing, so a triangle whose normals lie
                // in its plane fails.
                if (QVector3D::dotProduct(face, normal) <= 0)
                    ++out.misfacing;
            }
        }
    }
    for (const int child : node.children)
        checkNode(model, child, transform, out);
}

// A file that cannot be read returns all zeros and no bad bounds.
GltfSharing gltfSharing(const QString &path)
{
    GltfSharing out;
    tinygltf::Model model;
    if (!readGltf(path, model))
        return out;
    out.meshes = int(model.meshes.size());
    out.materials = int(model.materials.size());
    // A set, so primitives sharing one POSITION accessor count it once.
    std::set<int> positions;
    for (const tinygltf::Mesh &mesh : model.meshes)
        for (const tinygltf::Primitive &primitive : mesh.primitives)
            positions.insert(primitive.attributes.at("POSITION"));
    out.positionArrays = int(positions.size());
    // Each accessor's stored min and max must equal the box of its own points.
    for (const int a : positions) {
        QVector3D lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (const QVector3D &v : points(model, a)) {
            lo = QVector3D(std::min(lo.x(), v.x()), std::min(lo.y(), v.y()), std::min(lo.z(), v.z()));
            hi = QVector3D(std::max(hi.x(), v.x()), std::max(hi.y(), v.y()), std::max(hi.z(), v.z()));
        }
        const tinygltf::Accessor &accessor = model.accessors[size_t(a)];
        const QVector3D min(float(accessor.minValues.at(0)), float(accessor.minValues.at(1)),
                            float(accessor.minValues.at(2)));
        const QVector3D max(float(accessor.maxValues.at(0)), float(accessor.maxValues.at(1)),
                            float(accessor.maxValues.at(2)));
        if (min != lo || max != hi)
            out.badBounds << u"accessor %1: %2 %3, its points %4 %5"_s.arg(a).arg(describe(min), describe(max),
                                                                                  describe(lo), describe(hi));
    }
    // Walks every scene's roots to count placed nodes and misfacing triangles.
    for (const tinygltf::Scene &scene : model.scenes)
        for (const int node : scene.nodes)
            checkNode(model, node, QMatrix4x4(), out);
    return out;
}

} // namespace

// One temporary folder, m_dir, serves every test; initTestCase must fill it before the first
// export.
class tst_MeshExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsBackPerComponent_data();
    void readsBackPerComponent();
    void cubeCornersSurvive_data();
    void cubeCornersSurvive();
    void closedShapesAreWatertight_data();
    void closedShapesAreWatertight();
    void stlNormalsFollowTheWinding();
    void plyVerticesCarryTheirComponentsColour();
    void x3dNamesEachNodeOnce();
    void threeMfPackage();
    void threeMfUnits_data();
    void threeMfUnits();
    void webPageHoldsTheSceneAndItsImages();
    void detailChangesTheTessellation();
    void recordsKeepTheirOwnNodes();
    void namesComponentsOfVrmlFiles_data();
    void namesComponentsOfVrmlFiles();
    void missingTextureIsLeftOut();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void formatsForTheFileDialog();
    void unboundedShapesAreLeftOut_data();
    void unboundedShapesAreLeftOut();
    void shapesWithoutTrianglesMakeNoMesh();
    void manyShapesInOneComponent();
    void linesOfTextInTime();
    void writesAtMostItsTriangles();
    void textureAddresses_data();
    void textureAddresses();
    void sharesOneMeshPerShape_data();
    void sharesOneMeshPerShape();

private:
    QString exported(const Scene &scene, MeshFormat format, const QString &name = u"out/scene"_s,
                     const MeshExportOptions &options = {});
    // Holds the scene's inputs under parts and tex, and the outputs under out; removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_MeshExport::initTestCase()
{
    // Without the folder no file can be written, so every later test would fail.
    QVERIFY(m_dir.isValid());
    QDir(m_dir.path()).mkpath(u"parts"_s);
    QDir(m_dir.path()).mkpath(u"tex"_s);
    QDir(m_dir.path()).mkpath(u"out"_s);
    // The inline target of tableScene's last component: a default cone with red diffuse.
    writeAllTo(
        m_dir.filePath(u"parts/red.wrl"_s),
        "#VRML V2.0 utf8\nShape{appearance Appearance{material Material{diffuseColor 1 0 0}} geometry Cone{}}\n");
    // A 4×4 solid green image; webPageHoldsTheSceneAndItsImages decodes it back and checks a
    // pixel.
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(m_dir.filePath(u"tex/green.png"_s)));
}

// Exports scene (its addresses relative to the test folder) to name + the format's suffix.
QString tst_MeshExport::exported(const Scene &scene, MeshFormat format, const QString &name,
                                 const MeshExportOptions &options)
{
    // The suffix comes from the format, so name carries none.
    const QString path = m_dir.filePath(name + u'.' + suffixOf(format));
    // "scene.qln" is only the scene's name as it appears in warnings and details; m_dir resolves
    // the scene's relative addresses.
    const MeshExportResult result = exportScene(scene, u"scene.qln"_s, m_dir.path(), path, format, options);
    // Warnings are logged but do not make the result empty; tests that care check them on their
    // own.
    if (!result.ok() || !result.warnings.isEmpty())
        qWarning("%s %s", qPrintable(result.detail), qPrintable(result.warnings.join(u'\n')));
    if (!result.ok())
        return QString();
    // Every glTF written passes the Khronos validator without an error or a warning.
    if (const QString problems = isGltf(format) ? gltfValidatorProblems({path}) : QString(); !problems.isEmpty()) {
        qWarning("%s", qPrintable(problems));
        return QString();
    }
    return path;
}

void tst_MeshExport::readsBackPerComponent_data()
{
    QTest::addColumn<MeshFormat>("format");
    QTest::addColumn<QString>("reader");
    // Existing column comment aside, a non-empty list gives the exact names expected per component
    // in order.
    QTest::addColumn<QStringList>("names"); // empty: the format holds one mesh for the whole scene
    QTest::addColumn<QString>("file");
    const QStringList exact{u"box"_s, u"ball"_s, kOddName, u"flat"_s, u"部品 5"_s};
    // glTF and OBJ keep names exactly, markup and non-ASCII included.
    QTest::newRow("glb") << MeshFormat::Glb << u"assimp"_s << exact << QString();
    QTest::newRow("glb, second reader") << MeshFormat::Glb << u"tinygltf"_s << exact << QString();
    // The .bin's address is a URI, "the%20scene.bin", which assimp 5.2 does not decode.
    QTest::newRow("gltf") << MeshFormat::Gltf << u"assimp"_s << exact << u"out/scene"_s;
    QTest::newRow("gltf, second reader") << MeshFormat::Gltf << u"tinygltf"_s << exact << QString();
    QTest::newRow("obj") << MeshFormat::Obj << u"assimp"_s << exact << QString();
    // X3D names are XML IDs; assimp numbers every shape.
    QTest::newRow("x3d") << MeshFormat::X3d << u"xml"_s
                         << QStringList{u"box_IDX_0"_s, u"ball_IDX_1"_s, u"a__b_____c__IDX_2"_s, u"flat_IDX_3"_s,
                                        u"部品_5_IDX_4"_s}
                         << QString();
    // VRML names are DEF names: no spaces or quotes.
    QTest::newRow("wrl") << MeshFormat::VrmlMeshes << u"coin"_s
                         << QStringList{u"box"_s, u"ball"_s, u"a_<b>_&__c_"_s, u"flat"_s, u"部品_5"_s} << QString();
    // STL and PLY hold the whole scene as one mesh, so only totals are compared.
    QTest::newRow("stl") << MeshFormat::Stl << u"assimp"_s << QStringList() << QString();
    QTest::newRow("ply") << MeshFormat::Ply << u"assimp"_s << QStringList() << QString();
}

void tst_MeshExport::readsBackPerComponent()
{
    QFETCH(MeshFormat, format);
    QFETCH(QString, reader);
    QFETCH(QStringList, names);
    QFETCH(QString, file);
    const Scene scene = tableScene();
    // Coin loads the same scene from the VRML text built from the records, giving the reference
    // counts.
    const VrmlLoadResult source = loadVrmlText(VrmlText(scene), u"scene"_s, m_dir.path());
    QVERIFY(source.ok());
    const QList<Facts> coin = coinFacts(source.root.get());
    QCOMPARE(coin.size(), 5);

    // The default output name has a space, so glTF must percent-encode its buffer and texture
    // URIs.
    const QString path = exported(scene, format, file.isEmpty() ? u"out/the scene"_s : file);
    QVERIFY(!path.isEmpty());
    const QList<Facts> found = reader == u"tinygltf"_s ? tinyGltfFacts(path)
                               : reader == u"xml"_s    ? x3dFacts(path)
                               : reader == u"coin"_s   ? vrmlFacts(path)
                                                       : assimpFacts(path);
    // Single-mesh formats are checked against the union of Coin's component boxes and the sum of
    // their triangles.
    if (names.isEmpty()) {
        // One mesh for all: the triangles and the box around them.
        QCOMPARE(found.size(), 1);
        Facts all;
        for (const Facts &f : coin) {
            all.triangles += f.triangles;
            all.include(f.min);
            all.include(f.max);
        }
        QCOMPARE(found[0].triangles, all.triangles);
        // 1e-4 rather than the round-shape tolerance, because the exporter must reproduce Coin's
        // own vertices.
        QVERIFY2(near(found[0].min, all.min, 1e-4f) && near(found[0].max, all.max, 1e-4f),
                 qPrintable(describe(found[0].min) + describe(found[0].max)));
        return;
    }
    QCOMPARE(found.size(), coin.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        const Facts &f = found[i];
        // kExpected is indexed like tableScene, so component i of the file must be component i of
        // the scene.
        const Expected &e = kExpected[i];
        QCOMPARE(f.name, names[i]);
        QCOMPARE(f.triangles, coin[i].triangles);
        QVERIFY2(near(f.min, e.min, e.tolerance) && near(f.max, e.max, e.tolerance),
                 qPrintable(f.name + describe(f.min) + describe(f.max)));
        QVERIFY2(near(f.colour, e.colour, 1e-4f), qPrintable(f.name + describe(f.colour)));
        QVERIFY2(std::abs(f.alpha - e.alpha) < 1e-4f, qPrintable(f.name + u" alpha %1"_s.arg(f.alpha)));
        // The texture address is relative to the output's folder; glTF holds URIs.
        QCOMPARE(QUrl::fromPercentEncoding(f.texture.toUtf8()), e.textured ? u"../tex/green.png"_s : QString());
        QCOMPARE(f.uvs, e.textured);
    }
}

void tst_MeshExport::cubeCornersSurvive_data()
{
    QTest::addColumn<MeshFormat>("format");
    // Every format assimp can read back; the cube must keep its eight corners through each.
    for (MeshFormat format :
         {MeshFormat::Glb, MeshFormat::Gltf, MeshFormat::Stl, MeshFormat::Obj, MeshFormat::X3d, MeshFormat::Ply})
        QTest::newRow(qPrintable(suffixOf(format))) << format;
}

void tst_MeshExport::cubeCornersSurvive()
{
    QFETCH(MeshFormat, format);
    // A unit cube at (1, -2, 0.5), stretched twice along x and turned 0.7 radians about the axis
    // (1, 2, 3).
    GeometryRecord cube = record(u"cube"_s, ShapeKind::Box, u"size 1 1 1"_s, {1, -2, 0.5f});
    cube.Scale = {text(2), text(1), text(1), kTrue};
    cube.Rotation = {text(1), text(2), text(3), text(0.7), kTrue};
    // Translation, then rotation, then scale in QMatrix4x4 gives T·R·S, so a corner is scaled
    // first and moved last.
    QMatrix4x4 m;
    m.translate(1, -2, 0.5f);
    // QMatrix4x4::rotate takes degrees and normalises the axis itself.
    m.rotate(qRadiansToDegrees(0.7f), 1, 2, 3);
    m.scale(2, 1, 1);
    QList<QVector3D> corners;
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: i = 5 gives (+0.5, -0.5, +0.5).
    for (int i = 0; i < 8; ++i)
        corners << m.map(QVector3D(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));

    const QString path = exported({cube}, format, u"cube"_s);
    QVERIFY(!path.isEmpty());
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(QFile::encodeName(path).toStdString(), 0);
    QVERIFY2(scene, importer.GetErrorString());
    // Each mesh where its node puts it (a glTF node places a shared box).
    std::set<int> hit;
    int triangles = 0;
    // An explicit stack of each node with the transform accumulated down to it, starting from the
    // root's own.
    std::vector<std::pair<const aiNode *, aiMatrix4x4>> nodes{{scene->mRootNode, scene->mRootNode->mTransformation}};
    while (!nodes.empty()) {
        const auto [node, transform] = nodes.back();
        nodes.pop_back();
        for (unsigned c = 0; c < node->mNumChildren; ++c)
            nodes.push_back({node->mChildren[c], transform * node->mChildren[c]->mTransformation});
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh *mesh = scene->mMeshes[node->mMeshes[i]];
            triangles += int(mesh->mNumFaces);
            for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                const aiVector3D placed = transform * mesh->mVertices[v];
                const QVector3D p(placed.x, placed.y, placed.z);
                int corner = 0;
                // A vertex must match one of the eight corners within 1e-4; a vertex between
                // corners fails the test.
                while (corner < 8 && !near(p, corners[corner], 1e-4f))
                    ++corner;
                QVERIFY2(corner < 8, qPrintable(describe(p) + u" is no corner"_s));
                hit.insert(corner);
            }
        }
    }
    // Six faces of two triangles each make 12.
    QCOMPARE(triangles, 12);
    // Every corner must be hit at least once, so no face may be lost.
    QCOMPARE(hit.size(), size_t(8));
}

void tst_MeshExport::closedShapesAreWatertight_data()
{
    QTest::addColumn<GeometryRecord>("shape");
    QTest::addColumn<MeshDetail>("detail");
    const GeometryRecord sphere = record(u"s"_s, ShapeKind::Sphere, u"radius 3"_s, {0.1f, 0.2f, 0.3f});
    const GeometryRecord cylinder = record(u"c"_s, ShapeKind::Cylinder, u"radius 1\r\nheight 4"_s, {});
    const GeometryRecord cone = record(u"k"_s, ShapeKind::Cone, u"bottomRadius 1\r\nheight 2"_s, {});
    const GeometryRecord box = record(u"b"_s, ShapeKind::Box, u"size 1 2 3"_s, {});
    // Each round kind is tried at each detail, since seams and caps are rebuilt at every
    // tessellation.
    for (auto [name, detail] : {std::pair{"low", MeshDetail::Low}, std::pair{"normal", MeshDetail::Normal},
                                std::pair{"high", MeshDetail::High}}) {
        QTest::newRow(qPrintable(u"sphere, "_s + name)) << sphere << detail;
        QTest::newRow(qPrintable(u"cylinder, "_s + name)) << cylinder << detail;
        QTest::newRow(qPrintable(u"cone, "_s + name)) << cone << detail;
    }
    // A box does not depend on detail, so one row suffices.
    QTest::newRow("box") << box << MeshDetail::Normal;
    GeometryRecord mirrored = sphere;
    // Scale -1 on x mirrors the sphere; its triangles must still face outwards.
    mirrored.Scale = {text(-1), text(1), text(2), kTrue};
    mirrored.Rotation = {text(0), text(1), text(1), text(2), kTrue};
    QTest::newRow("mirrored, turned sphere") << mirrored << MeshDetail::Normal;
}

// Every edge joins exactly two triangles that run along it in opposite directions, and the
// triangles face outwards (the volume they enclose is positive).
void tst_MeshExport::closedShapesAreWatertight()
{
    QFETCH(GeometryRecord, shape);
    QFETCH(MeshDetail, detail);
    MeshExportOptions options;
    options.detail = detail;
    // STL stores every triangle with its own copies of the corners, so shared edges are found only
    // by coordinates.
    const QString path = exported({shape}, MeshFormat::Stl, u"closed"_s, options);
    QVERIFY(!path.isEmpty());
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(QFile::encodeName(path).toStdString(), 0);
    QVERIFY2(scene && scene->mNumMeshes == 1, importer.GetErrorString());
    const aiMesh *mesh = scene->mMeshes[0];
    using Point = std::tuple<float, float, float>;
    std::map<std::pair<Point, Point>, int> edges;
    double volume = 0;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace &face = mesh->mFaces[f];
        QCOMPARE(face.mNumIndices, 3u);
        aiVector3D p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = mesh->mVertices[face.mIndices[k]];
        for (int k = 0; k < 3; ++k) {
            const aiVector3D &a = p[k];
            const aiVector3D &b = p[(k + 1) % 3];
            // Each triangle adds its three directed edges a→b, b→c, c→a.
            ++edges[{Point(a.x, a.y, a.z), Point(b.x, b.y, b.z)}];
        }
        // The signed volume of the tetrahedron from the origin to the triangle; summed over a
        // closed surface it gives the enclosed volume, positive when faces point outwards.
        volume += double(p[0] * (p[1] ^ p[2])) / 6;
    }
    // A box already needs 12 triangles, so fewer means shapes were lost.
    QVERIFY(mesh->mNumFaces >= 12);
    for (const auto &[edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        // A watertight, consistently wound surface uses each directed edge once and its reverse
        // once.
        QVERIFY2(count == 1 && reverse != edges.end() && reverse->second == 1,
                 qPrintable(u"an open or doubled edge at (%1 %2 %3)"_s.arg(std::get<0>(edge.first))
                                .arg(std::get<1>(edge.first))
                                .arg(std::get<2>(edge.first))));
    }
    QVERIFY2(volume > 0, qPrintable(u"volume %1"_s.arg(volume)));
}

// Every facet's stored normal is the one its corners' winding gives, read from the bytes (a reader
// may recompute it): slicers and CAD programs trust the stored one.
void tst_MeshExport::stlNormalsFollowTheWinding()
{
    Scene scene = tableScene();
    // Four primitives remain, so the facet count is compared with Coin's triangles of those alone.
    scene.pop_back(); // the inlined file: four primitives
    const QString path = exported(scene, MeshFormat::Stl, u"normals"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray bytes = readAllOf(path);
    // A binary STL has an 80-byte header and a four-byte facet count before the first facet.
    QVERIFY(bytes.size() >= 84);
    // A text STL starts with "solid", so a binary header that did too would be misread.
    QVERIFY2(!bytes.startsWith("solid"), "a binary STL that readers take for text");
    quint32 facets = 0;
    std::memcpy(&facets, bytes.constData() + 80, 4);
    // Each facet is 50 bytes: normal and three corners as twelve floats, then a two-byte
    // attribute; 12 facets make 84 + 600 = 684 bytes.
    QCOMPARE(bytes.size(), 84 + qsizetype(facets) * 50);
    const VrmlLoadResult source = loadVrmlText(VrmlText(scene), u"scene"_s, m_dir.path());
    QVERIFY(source.ok());
    int triangles = 0;
    for (const Facts &f : coinFacts(source.root.get()))
        triangles += f.triangles;
    // Every triangle Coin draws must be written, one facet each.
    QCOMPARE(int(facets), triangles);
    int wrong = 0;
    QString first;
    for (quint32 f = 0; f < facets; ++f) {
        float v[12];
        // The twelve floats are read and the two-byte attribute skipped.
        std::memcpy(v, bytes.constData() + 84 + 50 * qsizetype(f), sizeof v);
        const QVector3D stored(v[0], v[1], v[2]);
        const QVector3D a(v[3], v[4], v[5]), b(v[6], v[7], v[8]), c(v[9], v[10], v[11]);
        const QVector3D winding = QVector3D::crossProduct(b - a, c - a).normalized();
        // The stored normal must also be of unit length.
        if (!near(stored, winding, 1e-4f) || std::abs(stored.length() - 1) > 1e-4f) {
            // Only the first wrong facet is described, to keep the message short.
            if (!wrong++)
                first = u"facet %1: stored %2, winding %3"_s.arg(f).arg(describe(stored), describe(winding));
        }
    }
    QVERIFY2(wrong == 0, qPrintable(u"%1 of %2 normals wrong; %3"_s.arg(wrong).arg(facets).arg(first)));
}

// DEF is an XML ID: each once in the file, and a USE names a DEF before it. Components of one name,
// one named like a shape's DEF, and parts that look alike (their Appearance shared) are all there.
// PLY holds the scene as one mesh: each vertex carries its component's colour and opacity.
void tst_MeshExport::plyVerticesCarryTheirComponentsColour()
{
    // The stored colours and normals are read back per vertex with assimp.
    const QString path = exported(tableScene(), MeshFormat::Ply, u"out/colours"_s);
    QVERIFY(!path.isEmpty());
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(QFile::encodeName(path).toStdString(), 0);
    QVERIFY2(scene && scene->mNumMeshes == 1, importer.GetErrorString());
    const aiMesh *mesh = scene->mMeshes[0];
    // The mesh must carry vertex colours and normals; otherwise nothing below can be checked.
    QVERIFY(mesh->mColors[0] && mesh->mNormals);
    // A point belongs to a component when it lies in that component's expected box, widened by its
    // tolerance.
    const auto inside = [](const QVector3D &p, const Expected &e) {
        for (int k = 0; k < 3; ++k)
            if (p[k] < e.min[k] - e.tolerance || p[k] > e.max[k] + e.tolerance)
                return false;
        return true;
    };
    std::set<int> seen;
    std::vector<int> componentOf(mesh->mNumVertices);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        const QVector3D p(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z);
        int c = 0;
        // The five expected boxes do not overlap, so the first one containing a point is its only
        // one.
        while (c < 5 && !inside(p, kExpected[c]))
            ++c;
        QVERIFY2(c < 5, qPrintable(describe(p) + u" lies in no component"_s));
        seen.insert(c);
        componentOf[v] = c;
        const aiColor4D colour = mesh->mColors[0][v];
        const Expected &e = kExpected[c];
        // One step of an eight-bit channel: 0.75 alpha is stored as 191/255.
        QVERIFY2(near({colour.r, colour.g, colour.b}, e.colour, 1 / 255.0f) &&
                     std::abs(colour.a - e.alpha) <= 1 / 255.0f,
                 qPrintable(describe(p) + describe({colour.r, colour.g, colour.b}) + u" %1"_s.arg(colour.a)));
        const aiVector3D n = mesh->mNormals[v];
        // Each stored normal must be of unit length within 1e-5.
        QVERIFY(std::abs(n.Length() - 1) < 1e-5f);
    }
    // Every component must have left vertices in the mesh.
    QCOMPARE(seen.size(), size_t(5));
    // Each triangle joins vertices of one component.
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace &face = mesh->mFaces[f];
        QCOMPARE(face.mNumIndices, 3u);
        // A triangle joining two components would mean vertices were merged across them.
        QCOMPARE(componentOf[face.mIndices[1]], componentOf[face.mIndices[0]]);
        QCOMPARE(componentOf[face.mIndices[2]], componentOf[face.mIndices[0]]);
    }
}

void tst_MeshExport::x3dNamesEachNodeOnce()
{
    Scene scene = tableScene();
    const Scene twice = scene;
    // Appending a copy repeats every name, so the writer must make each DEF unique.
    scene.insert(scene.end(), twice.begin(), twice.end());
    // Named like a generated ID, so generated names must not collide with a name the user wrote.
    GeometryRecord lookalike = record(u"box_IDX_1"_s, ShapeKind::Box, u"size 1 1 1"_s, {});
    // Coloured like the ball, so it may share the ball's Appearance through USE.
    colour(lookalike, 0, 0, 1); // as the ball
    scene.push_back(lookalike);
    const QString path = exported(scene, MeshFormat::X3d, u"out/names"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray bytes = readAllOf(path);
    // The declaration and doctype must open the file exactly.
    QVERIFY(bytes.startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.3//EN\""));
    QXmlStreamReader xml(bytes);
    QSet<QString> defs;
    int shapes = 0;
    int uses = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"X3D"_s) {
            QCOMPARE(a.value(u"profile"_s), u"Interchange"_s);
            QCOMPARE(a.value(u"version"_s), u"3.3"_s);
        }
        shapes += xml.name() == u"Shape"_s ? 1 : 0;
        if (a.hasAttribute(u"DEF"_s)) {
            const QString def = a.value(u"DEF"_s).toString();
            // A DEF seen twice makes the file invalid XML, since DEF is an ID.
            QVERIFY2(!defs.contains(def), qPrintable(def + u" twice"_s));
            // An ID must start with a letter or underscore and continue with letters, digits,
            // underscore, dot or hyphen.
            static const QRegularExpression id(u"^[\\p{L}_][\\p{L}\\p{Nd}_.-]*$"_s);
            QVERIFY2(id.match(def).hasMatch(), qPrintable(def + u" is no XML ID"_s));
            defs.insert(def);
        }
        if (a.hasAttribute(u"USE"_s)) {
            ++uses;
            // defs holds only DEFs met so far, so a USE must refer to a node earlier in the file.
            QVERIFY2(defs.contains(a.value(u"USE"_s).toString()), qPrintable(a.value(u"USE"_s).toString()));
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Ten records from the doubled scene plus the look-alike make 11 shapes.
    QCOMPARE(shapes, 11);
    QCOMPARE(uses, 6); // the five of the second copy and the look-alike
}

// A package a slicer opens: the parts and relationship of the package, one object per component
// named after it with its colour, Z up, in millimetres; assimp reads the same objects back.
void tst_MeshExport::threeMfPackage()
{
    const Scene scene = tableScene();
    const VrmlLoadResult source = loadVrmlText(VrmlText(scene), u"scene"_s, m_dir.path());
    QVERIFY(source.ok());
    const QList<Facts> coin = coinFacts(source.root.get());
    const QString path = exported(scene, MeshFormat::ThreeMf, u"out/print"_s);
    QVERIFY(!path.isEmpty());

    // The content types must map both the relationships and the model part.
    const QByteArray types = zipEntry(path, "[Content_Types].xml");
    QVERIFY(
        types.contains("Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\""));
    QVERIFY(
        types.contains("Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\""));
    // The root relationship must point at the model part with the 3D model relationship type.
    const QByteArray rels = zipEntry(path, "_rels/.rels");
    QVERIFY(rels.contains("Target=\"/3D/3dmodel.model\""));
    QVERIFY(rels.contains("Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\""));

    const ThreeMfModel model = threeMfModel(path);
    QVERIFY(model.ok);
    // Millimetre is the unit when no option sets one.
    QCOMPARE(model.unit, u"millimeter"_s);
    // Colours are #RRGGBB, with alpha appended only when not opaque: the box's alpha 0.75 becomes
    // BF, the grey 0.8 becomes CC.
    QCOMPARE(model.colours, (QStringList{u"#FF0000BF"_s, u"#0000FF"_s, u"#FFFF00"_s, u"#CCCCCC"_s, u"#FF0000"_s}));
    QCOMPARE(model.objects.size(), coin.size());
    for (qsizetype i = 0; i < coin.size(); ++i) {
        const Facts &f = model.objects[i];
        const Expected &e = kExpected[i];
        QCOMPARE(f.triangles, coin[i].triangles);
        // Y up is Z up: (x, y, z) is (x, -z, y).
        const QVector3D min(e.min.x(), -e.max.z(), e.min.y());
        const QVector3D max(e.max.x(), -e.min.z(), e.max.y());
        QVERIFY2(near(f.min, min, e.tolerance) && near(f.max, max, e.tolerance),
                 qPrintable(f.name + describe(f.min) + describe(f.max)));
    }
    QStringList names;
    for (const Facts &f : model.objects)
        names << f.name;
    QCOMPARE(names, (QStringList{u"box"_s, u"ball"_s, kOddName, u"flat"_s, u"部品 5"_s}));

    // assimp 5.2 names its nodes after the objects' ids ("Object_2"), not their names.
    const QList<Facts> read = assimpFacts(path);
    // assimp reads the same objects in the same order; only their triangles are compared, since
    // names are not kept.
    QCOMPARE(read.size(), coin.size());
    for (qsizetype i = 0; i < read.size(); ++i)
        QCOMPARE(read[i].triangles, coin[i].triangles);
}

void tst_MeshExport::threeMfUnits_data()
{
    QTest::addColumn<MeshUnit>("unit");
    QTest::addColumn<QString>("name");
    QTest::newRow("micron") << MeshUnit::Micron << u"micron"_s;
    QTest::newRow("centimetre") << MeshUnit::Centimetre << u"centimeter"_s;
    QTest::newRow("inch") << MeshUnit::Inch << u"inch"_s;
    QTest::newRow("foot") << MeshUnit::Foot << u"foot"_s;
    QTest::newRow("metre") << MeshUnit::Metre << u"meter"_s;
}

// The unit names what a scene unit is; the numbers stay the scene's.
void tst_MeshExport::threeMfUnits()
{
    QFETCH(MeshUnit, unit);
    QFETCH(QString, name);
    MeshExportOptions options;
    options.unit = unit;
    // A 2×4×6 box at the origin has half extents (1, 2, 3) with Y up.
    const QString path =
        exported({record(u"b"_s, ShapeKind::Box, u"size 2 4 6"_s, {})}, MeshFormat::ThreeMf, u"unit"_s, options);
    QVERIFY(!path.isEmpty());
    const ThreeMfModel model = threeMfModel(path);
    QVERIFY(model.ok);
    QCOMPARE(model.unit, name);
    QCOMPARE(model.objects.size(), 1);
    // With Z up the corner becomes (1, 3, 2), whatever unit is named.
    QVERIFY(near(model.objects[0].max, {1, 3, 2}, 1e-6f));
}

// The page stands alone: its glTF (which passes the validator) holds the components by name, their
// colours and the texture's image itself; no address points outside the page.
void tst_MeshExport::webPageHoldsTheSceneAndItsImages()
{
    const QString path = exported(tableScene(), MeshFormat::WebPage, u"out/page"_s);
    QVERIFY(!path.isEmpty());
    const QByteArray html = readAllOf(path);
    // The page carries the scene as a binary glTF, base64-encoded inside this script element.
    const QByteArray start = "<script id=\"plovera-scene\" type=\"application/octet-stream\">";
    const qsizetype from = html.indexOf(start);
    QVERIFY(from > 0);
    const qsizetype to = html.indexOf("</script>", from);
    QVERIFY(to > from);
    // The base64 text runs from the end of the opening tag to the closing tag.
    const QByteArray glb = QByteArray::fromBase64(html.mid(from + start.size(), to - from - start.size()));
    QVERIFY(glb.startsWith("glTF"));
    // Written out so the validator and tinygltfFacts can read it as a file.
    const QString glbPath = m_dir.filePath(u"out/page-scene.glb"_s);
    writeAllTo(glbPath, glb);
    VERIFY_VALID_GLTF(glbPath);

    const QList<Facts> found = tinyGltfFacts(glbPath);
    QCOMPARE(found.size(), 5);
    const QStringList names{u"box"_s, u"ball"_s, kOddName, u"flat"_s, u"部品 5"_s};
    for (qsizetype i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].name, names[i]);
        QVERIFY2(near(found[i].colour, kExpected[i].colour, 1e-4f), qPrintable(found[i].name));
        QCOMPARE(found[i].uvs, kExpected[i].textured);
    }
    // A second load from memory, to look at the image entry itself.
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader([](tinygltf::Image *, int, std::string *, std::string *, int, int, const unsigned char *, int,
                             void *) { return true; },
                          nullptr);
    tinygltf::Model model;
    std::string error, warning;
    QVERIFY2(loader.LoadBinaryFromMemory(&model, &error, &warning,
                                         reinterpret_cast<const unsigned char *>(glb.constData()),
                                         unsigned(glb.size())),
             error.c_str());
    // One image with no URI and a PNG MIME type: the texture lives inside the binary, not at an
    // address.
    QCOMPARE(model.images.size(), size_t(1));
    QCOMPARE(model.images[0].uri, std::string());
    QCOMPARE(model.images[0].mimeType, std::string("image/png"));
    // The image itself, in its view of the data.
    const tinygltf::BufferView &view = model.bufferViews[size_t(model.images[0].bufferView)];
    const std::vector<unsigned char> &data = model.buffers[size_t(view.buffer)].data;
    // The image's bytes are the slice of the buffer its view names.
    const QImage image = QImage::fromData(data.data() + view.byteOffset, int(view.byteLength));
    QCOMPARE(image.size(), QSize(4, 4));
    // The decoded pixel must be the green initTestCase drew.
    QCOMPARE(image.pixel(1, 1), QColor(Qt::green).rgb());
    // No address of the original texture may remain in the page.
    QVERIFY(!html.contains("green.png"));
    // The names in the list beside the view, as text.
    QVERIFY(html.contains("<li>a &lt;b&gt; &amp; &quot;c&quot;</li>"));
}

void tst_MeshExport::detailChangesTheTessellation()
{
    // A radius 1 sphere exported at each detail to the same file name, read in turn.
    const Scene sphere{record(u"s"_s, ShapeKind::Sphere, u"radius 1"_s, {})};
    QList<int> triangles;
    for (MeshDetail detail : {MeshDetail::Low, MeshDetail::Normal, MeshDetail::High}) {
        MeshExportOptions options;
        options.detail = detail;
        // A failed export gives an empty path and so an empty list, which fails the size check.
        const QList<Facts> found = assimpFacts(exported(sphere, MeshFormat::Glb, u"detail"_s, options));
        QCOMPARE(found.size(), 1);
        triangles << found[0].triangles;
    }
    // Triangles must rise strictly from Low to Normal to High.
    QVERIFY2(triangles[0] < triangles[1] && triangles[1] < triangles[2], qPrintable(QString::number(triangles[1])));
    // Normal is Coin's default complexity.
    const VrmlLoadResult source = loadVrmlText(VrmlText(sphere), u"scene"_s, m_dir.path());
    // Normal detail must give exactly Coin's triangle count at its default complexity.
    QCOMPARE(triangles[1], coinFacts(source.root.get())[0].triangles);
}

// A record whose shape text closes its node and opens another makes two top-level nodes: both are
// its own, and the records after it keep their names.
void tst_MeshExport::recordsKeepTheirOwnNodes()
{
    // The shape text closes the Box, Shape, children list and Transform, then opens a second
    // Transform at y = 3 holding another Box.
    GeometryRecord twice =
        record(u"twice"_s, ShapeKind::Box,
               u"size 1 1 1}}]}Transform{translation 0 3 0 children[Shape{geometry Box{size 1 1 1"_s, {});
    // An undefined kind with no shape text makes no component at all.
    GeometryRecord skipped = record(u"gone"_s, ShapeKind::Undefined, QString(), {});
    GeometryRecord after = record(u"after"_s, ShapeKind::Box, u"size 2 2 2"_s, {5, 0, 0});
    // A record without a name receives the fallback name.
    GeometryRecord unnamed = record(QString(), ShapeKind::Box, u"size 1 1 1"_s, {});
    const QList<Facts> found = assimpFacts(exported({twice, skipped, after, unnamed}, MeshFormat::Glb, u"nodes"_s));
    // The undefined record makes none, so four records give three components.
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0].name, u"twice"_s);
    // The record's two boxes both belong to it: 24 triangles.
    QCOMPARE(found[0].triangles, 24);
    // The second box at y = 3 with half size 0.5 puts the top at 3.5.
    QVERIFY(near(found[0].max, {0.5f, 3.5f, 0.5f}, 1e-5f));
    QCOMPARE(found[1].name, u"after"_s);
    QCOMPARE(found[1].triangles, 12);
    // The fallback name ends with the record's one-based position, 4, counting the skipped record
    // too.
    QCOMPARE(found[2].name, u"部品 4"_s);
}

void tst_MeshExport::namesComponentsOfVrmlFiles_data()
{
    QTest::addColumn<QByteArray>("vrml");
    QTest::addColumn<QStringList>("names");
    const QByteArray box = "Shape{geometry Box{}}";
    // Unnamed nodes are numbered among all top-level nodes, the Viewpoint included, so the box
    // after it is node 4.
    QTest::newRow("DEF names") << "#VRML V2.0 utf8\nDEF Table Transform{children " + box + "}\nDEF Leg " + box +
                                      "\nViewpoint{}\n" + box + "\n"
                               << QStringList{u"Table"_s, u"Leg"_s, u"node 4"_s};
    // A comment line just before a node names it; the file uses CRLF.
    QTest::newRow("Plovera's comments") << "#VRML V2.0 utf8\r\n# 机 1\r\nTransform{children[" + box +
                                               "]}\r\n# leg\r\nTransform{children[" + box + "]}\r\n" + box + "\r\n"
                                        << QStringList{u"机 1"_s, u"leg"_s, u"node 3"_s};
}

void tst_MeshExport::namesComponentsOfVrmlFiles()
{
    QFETCH(QByteArray, vrml);
    QFETCH(QStringList, names);
    const QString input = m_dir.filePath(u"named.wrl"_s);
    writeAllTo(input, vrml);
    const QString output = m_dir.filePath(u"out/named.gltf"_s);
    // exportVrmlFile reads an existing VRML file instead of records.
    const MeshExportResult result = exportVrmlFile(input, output, MeshFormat::Gltf);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    VERIFY_VALID_GLTF(output);
    QStringList found;
    // Names in the order of the scene's node tree.
    for (const Facts &f : tinyGltfFacts(output))
        found << f.name;
    QCOMPARE(found, names);
}

void tst_MeshExport::missingTextureIsLeftOut()
{
    GeometryRecord box = record(u"box"_s, ShapeKind::Box, u"size 1 1 1"_s, {});
    box.Texture = {kTrue, u"tex/missing.png"_s, 0, 0};
    // Two identical records, so the warning must appear for each and OBJ must tell the groups
    // apart.
    const Scene scene{box, box};
    const QString path = m_dir.filePath(u"out/missing.obj"_s);
    // Called directly rather than through exported, so the warnings can be compared.
    const MeshExportResult result = exportScene(scene, u"scene.qln"_s, m_dir.path(), path, MeshFormat::Obj);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    // Once for each box that names it, by the component and property, not by a line of VRML.
    const QString missing = m_dir.filePath(u"tex/missing.png"_s);
    QCOMPARE(
        result.warnings,
        (QStringList{u"scene.qln: component 0 (box), Texture: texture not loaded: %1: file not found"_s.arg(missing),
                     u"scene.qln: component 1 (box), Texture: texture not loaded: %1: file not found"_s.arg(missing)}));
    // OBJ takes groups of one name for one group: the second is renamed.
    const QList<Facts> found = assimpFacts(path);
    QCOMPARE(found.size(), 2);
    // The second group of one name gets " (2)" appended.
    QCOMPARE(found[1].name, u"box (2)"_s);
    // The texture is left out altogether, and with it the texture coordinates.
    QCOMPARE(found[0].texture, QString());
    QCOMPARE(found[0].uvs, false);
    QCOMPARE(found[0].triangles, 12);
}

void tst_MeshExport::failedWriteLeavesNothing_data()
{
    QTest::addColumn<MeshFormat>("format");
    QTest::addColumn<bool>("fullDisk"); // otherwise the output's folder is a regular file
    for (MeshFormat format :
         {MeshFormat::Glb, MeshFormat::Gltf, MeshFormat::Obj, MeshFormat::VrmlMeshes, MeshFormat::ThreeMf}) {
        QTest::newRow(qPrintable(suffixOf(format) + u", folder is a file"_s)) << format << false;
        QTest::newRow(qPrintable(suffixOf(format) + u", full disk"_s)) << format << true;
    }
}

void tst_MeshExport::failedWriteLeavesNothing()
{
    QFETCH(MeshFormat, format);
    QFETCH(bool, fullDisk);
    const Scene scene = tableScene();
    const QString name = u"x."_s + suffixOf(format);
    if (!fullDisk) {
        // A regular file named "file" stands where the output's folder should be, so no file can
        // be created under it.
        writeAllTo(m_dir.filePath(u"file"_s), "x");
        const QString path = m_dir.filePath(u"file/"_s + name);
        const MeshExportResult result = exportScene(scene, u"scene.qln"_s, m_dir.path(), path, format);
        QVERIFY(!result.ok());
        // The failure detail must start with the output's path in that folder.
        QVERIFY2(result.detail.startsWith(m_dir.filePath(u"file/x."_s)), qPrintable(result.detail));
        return;
    }
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    const QString path = disk.filePath(name);
    // An existing file that a failed export must not damage.
    writeAllTo(path, "the old file");
    QVERIFY(disk.fill());
    const MeshExportResult result = exportScene(scene, u"scene.qln"_s, m_dir.path(), path, format);
    QVERIFY(!result.ok());
    QVERIFY2(result.detail.endsWith(u": no space left on the device"_s), qPrintable(result.detail));
    // The old file must keep its content after the failed write.
    QCOMPARE(readAllOf(path), "the old file");
    // Nothing else may be left on the disk, such as a partly written file.
    QCOMPARE(disk.entries(), QStringList{name});
}

void tst_MeshExport::formatsForTheFileDialog()
{
    const QStringList filters = meshFormatFilters().split(u";;"_s);
    // One filter per format plus one more, the last, which selects no format.
    QCOMPARE(filters.size(), meshFormats().size() + 1);
    for (const MeshFormatInfo &info : meshFormats()) {
        QVERIFY(info.filter.endsWith(u"(*."_s + info.suffix + u')'));
        QCOMPARE(meshFormatOfFilter(info.filter), info.format);
        // The suffix is matched without regard to case, and only the last dot of "/a/b.C." starts
        // it.
        QCOMPARE(meshFormatOfPath(u"/a/b.C."_s + info.suffix.toUpper()), info.format);
    }
    QCOMPARE(meshFormatOfFilter(filters.last()), std::nullopt);
    QCOMPARE(meshFormatOfPath(u"scene.qln"_s), std::nullopt);
}

void tst_MeshExport::textureAddresses_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("folder"); // the output's
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("uri"); // as glTF holds it
    // In the same folder the address is just the file name.
    QTest::newRow("same folder") << u"/s/wood.jpg"_s << u"/s"_s << u"wood.jpg"_s << u"wood.jpg"_s;
    // Non-ASCII letters and the space stay as they are in the address but are percent-encoded in
    // the URI.
    QTest::newRow("below") << u"/s/tex/木目 1.jpg"_s << u"/s"_s << u"tex/木目 1.jpg"_s
                           << u"tex/%E6%9C%A8%E7%9B%AE%201.jpg"_s;
    // An image beside the output's folder is reached through "..".
    QTest::newRow("beside") << u"/s/tex/wood.jpg"_s << u"/s/out"_s << u"../tex/wood.jpg"_s << u"../tex/wood.jpg"_s;
    // With only the root in common the address is absolute and the URI a file URL.
    QTest::newRow("only the root in common")
        << u"/home/a b/wood.jpg"_s << u"/tmp"_s << u"/home/a b/wood.jpg"_s << u"file:///home/a%20b/wood.jpg"_s;
}

void tst_MeshExport::textureAddresses()
{
    QFETCH(QString, image);
    QFETCH(QString, folder);
    QFETCH(QString, address);
    QFETCH(QString, uri);
    QCOMPARE(textureAddress(image, folder), address);
    QCOMPARE(textureUri(image, folder), uri);
}

void tst_MeshExport::unboundedShapesAreLeftOut_data()
{
    QTest::addColumn<MeshFormat>("format");
    QTest::addColumn<QString>("reader");
    QTest::newRow("glb") << MeshFormat::Glb << u"tinygltf"_s;
    QTest::newRow("gltf") << MeshFormat::Gltf << u"tinygltf"_s;
    QTest::newRow("obj") << MeshFormat::Obj << u"assimp"_s;
    QTest::newRow("x3d") << MeshFormat::X3d << u"xml"_s;
    QTest::newRow("wrl") << MeshFormat::VrmlMeshes << u"coin"_s;
    QTest::newRow("stl") << MeshFormat::Stl << u"assimp"_s;
    QTest::newRow("3mf") << MeshFormat::ThreeMf << u"assimp"_s;
    QTest::newRow("ply") << MeshFormat::Ply << u"assimp"_s;
}

// A scale the editor takes as any text ("3e38") makes a box wider than the largest float: the box is
// left out with a warning, and no file holds an infinite number.
void tst_MeshExport::unboundedShapesAreLeftOut()
{
    QFETCH(MeshFormat, format);
    QFETCH(QString, reader);
    // Size 2 times scale 3e38 gives 6e38, beyond the largest float of about 3.4e38.
    GeometryRecord huge = record(u"huge"_s, ShapeKind::Box, u"size 2 2 2"_s, {});
    huge.Scale = {text(3e38), text(3e38), text(3e38), kTrue};
    const GeometryRecord box = record(u"box"_s, ShapeKind::Box, u"size 1 1 1"_s, {});
    const QString path = m_dir.filePath(u"out/huge."_s + suffixOf(format));
    // The export still succeeds: the huge box is dropped, not the file.
    const MeshExportResult result = exportScene({huge, box}, u"scene.qln"_s, m_dir.path(), path, format);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    if (isGltf(format))
        VERIFY_VALID_GLTF(path);
    // Exactly one warning, for the one box left out.
    QCOMPARE(result.warnings.size(), 1);
    QVERIFY2(result.warnings[0].contains(u"beyond the range of numbers"_s), qPrintable(result.warnings[0]));
    // For 3MF the model part is read from inside the package; the text is lowered so "INF" and
    // "NaN" are caught too.
    const QByteArray bytes =
        (format == MeshFormat::ThreeMf ? zipEntry(path, "3D/3dmodel.model") : readAllOf(path)).toLower();
    // The file must hold something, so an empty output cannot pass.
    QVERIFY(!bytes.isEmpty() && !bytes.contains("inf") && !bytes.contains("nan"));
    const QList<Facts> found = reader == u"tinygltf"_s ? tinyGltfFacts(path)
                               : reader == u"xml"_s    ? x3dFacts(path)
                               : reader == u"coin"_s   ? vrmlFacts(path)
                                                       : assimpFacts(path);
    // Only the normal box remains, with its 12 triangles.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].triangles, 12);
}

// A face set of no points and one whose only triangle has no area make no mesh: a glTF accessor
// of no elements is invalid.
void tst_MeshExport::shapesWithoutTrianglesMakeNoMesh()
{
    const QString input = m_dir.filePath(u"empty-shapes.wrl"_s);
    // The first face set has no points at all; the second has three equal points, so its one
    // triangle has no area.
    writeAllTo(input,
               "#VRML V2.0 utf8\n"
               "DEF none Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 -1 ] } }\n"
               "DEF flat Shape { geometry IndexedFaceSet { coord Coordinate { point [ 1 1 1, 1 1 1, 1 1 1 ] }"
               " coordIndex [ 0 1 2 -1 ] } }\n"
               "DEF box Shape { geometry Box {} }\n");
    const QString path = m_dir.filePath(u"out/empty-shapes.gltf"_s);
    const MeshExportResult result = exportVrmlFile(input, path, MeshFormat::Gltf);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    VERIFY_VALID_GLTF(path);
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string error, warning;
    QVERIFY2(loader.LoadASCIIFromFile(&model, &error, &warning, QFile::encodeName(path).toStdString()), error.c_str());
    // Only the box makes a mesh.
    QCOMPARE(model.meshes.size(), size_t(1));
    // Every accessor must have elements, since an empty one is invalid glTF.
    for (const tinygltf::Accessor &accessor : model.accessors)
        QVERIFY(accessor.count > 0);
}

// Many shapes in one component (an inlined world of nested groups) gather in one part.
void tst_MeshExport::manyShapesInOneComponent()
{
    QByteArray text = "#VRML V2.0 utf8\nDEF world Group { children [\n";
    // Two hundred unit boxes at x = 0, 2, 4 … 398, each in its own nested groups.
    for (int i = 0; i < 200; ++i)
        text += "Group { children Transform { translation " + QByteArray::number(i * 2) +
                " 0 0 children Shape { "
                "geometry Box {} } } }\n";
    text += "] }\n";
    const QString input = m_dir.filePath(u"many.wrl"_s);
    writeAllTo(input, text);
    const QString path = m_dir.filePath(u"out/many.obj"_s);
    const MeshExportResult result = exportVrmlFile(input, path, MeshFormat::Obj);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    const QList<Facts> found = assimpFacts(path);
    // They are all inside the one top-level group, so they make one part.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].triangles, 200 * 12);
    // The first box starts at x = -1 and the last ends at 398 + 1 = 399.
    QVERIFY(near(found[0].min, {-1, -1, -1}, 1e-5f) && near(found[0].max, {399, 1, 1}, 1e-5f));
}

// Every line of a Text starts at the same x: points near in x are many, and joining the seams of
// round shapes must not look at each of them for each point.
void tst_MeshExport::linesOfTextInTime()
{
    const QString input = m_dir.filePath(u"lines.wrl"_s);
    // Five thousand lines of "ab", each starting at the same x.
    writeAllTo(input,
               "#VRML V2.0 utf8\nShape { geometry Text { string [" + QByteArray("\"ab\" ").repeated(5000) + "] } }\n");
    const QString path = m_dir.filePath(u"out/lines.stl"_s);
    QElapsedTimer timer;
    timer.start();
    const MeshExportResult result = exportVrmlFile(input, path, MeshFormat::Stl);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    // Sixty seconds is far above the time this takes, so only a very slow seam join fails.
    QVERIFY2(timer.elapsed() < 60'000, qPrintable(u"%1 ms"_s.arg(timer.elapsed()))); // a generous guard
    const QList<Facts> found = assimpFacts(path);
    QCOMPARE(found.size(), 1);
    // At least four triangles for each of the 10000 glyphs.
    QVERIFY(found[0].triangles > 5000 * 2 * 4);
}

// The shapes past the most triangles an export writes are left out, with one warning.
void tst_MeshExport::writesAtMostItsTriangles()
{
    Scene scene;
    // Twenty unit boxes at x = 0, 2, 4 …, named "box 0" to "box 19".
    for (int i = 0; i < 20; ++i)
        scene.push_back(record(u"box %1"_s.arg(i), ShapeKind::Box, u"size 1 1 1"_s, {float(i) * 2, 0, 0}));
    const QString path = m_dir.filePath(u"out/budget.stl"_s);
    MeshExportOptions options;
    // A budget of 100 triangles.
    options.maxTriangles = 100;
    const MeshExportResult result = exportScene(scene, u"budget.qln"_s, m_dir.path(), path, MeshFormat::Stl, options);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    // Eight boxes make 96 triangles; the ninth, named "box 8", would make 108, so it and every
    // later box are left out.
    QCOMPARE(result.warnings,
             QStringList{u"box 8: more triangles than the 100 that are written; the shapes past them are left out"_s});
    const QList<Facts> found = assimpFacts(path);
    QCOMPARE(found.size(), 1);
    // Only the first eight boxes are written.
    QCOMPARE(found[0].triangles, 8 * 12);
}

// A component that is one sphere, box, cone or cylinder draws the mesh of its kind and size, made
// once, where its node puts it; the picture stays Coin's: each component's triangles and the box
// around them, each triangle facing where its normals point.
void tst_MeshExport::sharesOneMeshPerShape_data()
{
    QTest::addColumn<QByteArray>("nodes");
    QTest::addColumn<int>("meshes");
    QTest::addColumn<int>("positionArrays");
    QTest::addColumn<int>("materials");
    QTest::addColumn<int>("placedNodes");
    QByteArray spheres, twoColours;
    for (int i = 0; i < 100; ++i) {
        // Spheres on a 10×10 grid three units apart: i = 23 sits at (9, 6, -1).
        const QByteArray at = QByteArray::number(i % 10 * 3) + ' ' + QByteArray::number(i / 10 * 3) + " -1";
        // Odd indices get radius 1, even ones 0.5.
        const QByteArray radius = i % 2 ? "1" : "0.5";
        spheres += "Transform{translation " + at +
                   " children Shape{appearance Appearance{material Material{diffuseColor 1 0 0}} "
                   "geometry Sphere{radius " +
                   radius + "}}}\n";
        twoColours += "Transform{translation " + at +
                      " children Shape{appearance Appearance{material Material{diffuseColor " +
                      (i % 4 < 2 ? "1 0 0" : "0 1 0") + "}} geometry Sphere{radius " + radius + "}}}\n";
    }
    // Two radii give two meshes with two position arrays; one colour gives one material; each
    // sphere is a placed node.
    QTest::newRow("100 spheres of two sizes") << spheres << 2 << 2 << 1 << 100;
    // The four pairs of colour and radius make four meshes, yet only two position arrays and two
    // materials.
    QTest::newRow("two sizes in two colours") << twoColours << 4 << 2 << 2 << 100;
    // The four boxes of one size share one mesh whether turned, scaled or mirrored; the first has
    // no Transform, so four nodes are placed.
    QTest::newRow("turned, scaled, mirrored")
        << QByteArray(
               "Shape{geometry Box{size 1 2 3}}\n"
               "Transform{rotation 0 1 0 0.7 translation 4 0 0 children Shape{geometry Box{size 1 2 3}}}\n"
               "Transform{scale -1 1 1 translation 0 4 0 children Shape{geometry Box{size 1 2 3}}}\n"
               "Transform{rotation 1 1 0 2 scale 2 3 0.5 children Shape{geometry Box{size 1 2 3}}}\n"
               "Transform{scale 1 1 -2 children Shape{geometry Cylinder{}}}\n")
        << 2 << 2 << 1 << 4;
    // A shear no node can hold, a texture moved on the shape, a file's shapes, two shapes of one
    // component, a shape of another kind: each component its own mesh, in world coordinates.
    QTest::newRow("shapes with meshes of their own")
        << QByteArray(
               "Transform{scale 1 3 1 children Transform{rotation 0 0 1 0.6 children Shape{geometry Box{}}}}\n"
               "Shape{appearance Appearance{texture ImageTexture{url \"tex/green.png\"} "
               "textureTransform TextureTransform{scale 2 2}} geometry Box{}}\n"
               "Transform{translation 3 0 0 children Inline{url \"parts/red.wrl\"}}\n"
               "Group{children[Shape{geometry Box{}} Transform{translation 0 2 0 children Shape{geometry "
               "Box{}}}]}\n"
               "Shape{geometry Extrusion{}}\n")
        << 5 << 5 << 3 << 0;
}

void tst_MeshExport::sharesOneMeshPerShape()
{
    QFETCH(QByteArray, nodes);
    QFETCH(int, meshes);
    QFETCH(int, positionArrays);
    QFETCH(int, materials);
    QFETCH(int, placedNodes);
    const QString input = m_dir.filePath(u"shared.wrl"_s);
    writeAllTo(input, "#VRML V2.0 utf8\n" + nodes);
    // Coin's reading of the same file is the reference for each component.
    const VrmlLoadResult source = loadVrml(input);
    QVERIFY2(source.ok(), qPrintable(source.detail));
    const QList<Facts> coin = coinFacts(source.root.get());
    // Both glTF forms must share in the same way.
    for (const MeshFormat format : {MeshFormat::Glb, MeshFormat::Gltf}) {
        const QString path = m_dir.filePath(u"out/shared."_s + suffixOf(format));
        const MeshExportResult result = exportVrmlFile(input, path, format);
        // Unlike exported, any warning fails here.
        QVERIFY2(result.ok() && result.warnings.isEmpty(), qPrintable(result.detail + result.warnings.join(u'\n')));
        VERIFY_VALID_GLTF(path);
        // Sharing is judged on the file: counts of meshes, position arrays, materials and placed
        // nodes, facing and accessor bounds.
        const GltfSharing sharing = gltfSharing(path);
        QCOMPARE(sharing.meshes, meshes);
        QCOMPARE(sharing.positionArrays, positionArrays);
        QCOMPARE(sharing.materials, materials);
        QCOMPARE(sharing.placedNodes, placedNodes);
        QCOMPARE(sharing.misfacing, 0);
        QVERIFY2(sharing.badBounds.isEmpty(), qPrintable(sharing.badBounds.join(u'\n')));

        // Both readers must place every shared mesh where Coin draws it.
        for (const QList<Facts> &found : {tinyGltfFacts(path), assimpFacts(path)}) {
            QCOMPARE(found.size(), coin.size());
            for (qsizetype i = 0; i < found.size(); ++i) {
                QCOMPARE(found[i].triangles, coin[i].triangles);
                QVERIFY2(
                    near(found[i].min, coin[i].min, 1e-4f) && near(found[i].max, coin[i].max, 1e-4f),
                    qPrintable(u"%1: %2 %3, Coin's %4 %5"_s.arg(i).arg(describe(found[i].min), describe(found[i].max),
                                                                       describe(coin[i].min), describe(coin[i].max))));
            }
        }
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_MeshExport)
#include "tst_meshexport.moc"
