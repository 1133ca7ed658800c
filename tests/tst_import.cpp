/*
 * Checks model import end to end: a two-mesh aiScene built in code is written by assimp's
 * exporters in many formats, converted to VRML by writeModelVrml or by a ChildImport running the
 * converter program, and the VRML is read back through loadVrml. readBack then uses search and
 * callback actions to count shapes, take the bounding box, detect the red material and list
 * texture addresses. Other tests cover where texture images are copied or written, numbered names
 * that avoid existing files, refusals by size and triangle limits, the callback that names each
 * file before it exists, and saved crash inputs that must end in a refusal in the child with
 * nothing written. All tests share one temporary directory, most in a subdirectory of their own.
 */
#include "formats/modelformats.h"
#include "import/childimport.h"
#include "import/modelimport.h"
#include "testutil.h"
#include "vrml/vrmlloader.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A red unit cube centred at (2, 0, 0) by its node's translation, and a blue right triangle of legs
// 1 scaled by 2 by its node: together they span (0, -0.5, -0.5) to (2.5, 2, 0.5).
std::unique_ptr<aiScene> twoMeshes(bool textured = false)
{
    // The arrays made with new here are handed to the aiScene, whose destructor deletes its
    // materials, meshes and nodes when the unique_ptr goes.
    auto scene = std::make_unique<aiScene>();
    scene->mNumMaterials = 2;
    scene->mMaterials = new aiMaterial *[2];
    // Material 0, named red, is pure red and goes to the cube. Material 1, named blue, goes to the
    // triangle. readBack's red test can only be met by material 0.
    const aiColor4D colours[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 2; ++i) {
        auto *material = new aiMaterial;
        material->AddProperty(&colours[i], 1, AI_MATKEY_COLOR_DIFFUSE);
        const aiString name(i ? "blue" : "red");
        material->AddProperty(&name, AI_MATKEY_NAME);
        scene->mMaterials[i] = material;
    }
    if (textured) {
        // A relative address on the red material only. A test that uses it saves the image at
        // tex/wood.png beside the exported model.
        const aiString address("tex/wood.png");
        scene->mMaterials[0]->AddProperty(&address, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    scene->mNumMeshes = 2;
    scene->mMeshes = new aiMesh *[2];
    // The cube: 24 vertices, four per side, so each side keeps its own normal.
    auto *cube = new aiMesh;
    cube->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    cube->mMaterialIndex = 0;
    cube->mNumVertices = 24;
    cube->mVertices = new aiVector3D[24];
    cube->mNormals = new aiVector3D[24];
    cube->mTextureCoords[0] = new aiVector3D[24];
    cube->mNumUVComponents[0] = 2;
    cube->mNumFaces = 12;
    cube->mFaces = new aiFace[12];
    // v counts the vertices placed so far. Each side adds four, so side k starts at v = 4k, and
    // its two triangles are faces v/2 and v/2 + 1, that is 2k and 2k + 1.
    unsigned v = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            // u and w are the other two axes in cyclic order. For example, axis 2 (z) gives u = 0
            // (x) and w = 1 (y), and u × w points along +axis.
            const int u = (axis + 1) % 3;
            const int w = (axis + 2) % 3;
            // Corners go counter-clockwise in the (u, w) plane, which is counter-clockwise seen
            // from the +axis side.
            const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
            for (int c = 0; c < 4; ++c) {
                float p[3];
                p[axis] = side;
                p[u] = corners[c][0];
                p[w] = corners[c][1];
                float n[3] = {0, 0, 0};
                n[axis] = side > 0 ? 1 : -1;
                cube->mVertices[v + c] = aiVector3D(p[0], p[1], p[2]);
                cube->mNormals[v + c] = aiVector3D(n[0], n[1], n[2]);
                // Shifting the corners by 0.5 maps each side onto texture coordinates from 0 to 1.
                cube->mTextureCoords[0][v + c] = aiVector3D(corners[c][0] + 0.5f, corners[c][1] + 0.5f, 0);
            }
            // On the negative side the index order is reversed, so every triangle winds
            // counter-clockwise seen from outside, agreeing with its normal.
            const bool flip = side < 0;
            const unsigned quad[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < 2; ++t) {
                aiFace &face = cube->mFaces[v / 2 + t];
                face.mNumIndices = 3;
                face.mIndices = new unsigned[3];
                for (int k = 0; k < 3; ++k)
                    face.mIndices[k] = v + quad[t][flip ? 2 - k : k];
            }
            v += 4;
        }
    }
    scene->mMeshes[0] = cube;
    auto *triangle = new aiMesh;
    triangle->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    triangle->mMaterialIndex = 1;
    triangle->mNumVertices = 3;
    // Legs of 1 along x and y, all normals +z. After the node's doubling it reaches (2, 0, 0) and
    // (0, 2, 0).
    triangle->mVertices = new aiVector3D[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    triangle->mNormals = new aiVector3D[3]{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    triangle->mNumFaces = 1;
    triangle->mFaces = new aiFace[1];
    triangle->mFaces[0].mNumIndices = 3;
    triangle->mFaces[0].mIndices = new unsigned[3]{0, 1, 2};
    scene->mMeshes[1] = triangle;

    scene->mRootNode = new aiNode("root");
    auto *box = new aiNode("box");
    // Translation writes into the matrix passed and returns it, so this sets box's transform to a
    // pure move by (2, 0, 0). The cube then spans x 1.5 to 2.5.
    box->mTransformation = aiMatrix4x4::Translation(aiVector3D(2, 0, 0), box->mTransformation);
    box->mNumMeshes = 1;
    box->mMeshes = new unsigned[1]{0};
    auto *tri = new aiNode("tri");
    // Scaling fills tri's transform in place; its return value is not needed.
    aiMatrix4x4::Scaling(aiVector3D(2, 2, 2), tri->mTransformation);
    tri->mNumMeshes = 1;
    tri->mMeshes = new unsigned[1]{1};
    aiNode *children[2] = {box, tri};
    scene->mRootNode->addChildren(2, children);
    return scene;
}

struct ReadBack
{
    // Number of SoVRMLShape paths found in the graph.
    int shapes = 0;
    // World bounding box; stays empty when the load fails.
    SbBox3f box;
    // Set once any material's diffuse colour is near pure red.
    bool red = false;
    // First address of each ImageTexture, in traversal order.
    QStringList textures;
};

// The VRML read as the viewer reads it.
ReadBack readBack(const QString &path)
{
    // A failed load is logged and gives zero shapes, an empty box, no red and no textures, so
    // every comparison on it fails.
    ReadBack result;
    const VrmlLoadResult loaded = loadVrml(path);
    if (!loaded.ok()) {
        qWarning("%s", qPrintable(loaded.detail));
        return result;
    }
    SoSearchAction shapes;
    shapes.setType(SoVRMLShape::getClassTypeId());
    shapes.setInterest(SoSearchAction::ALL);
    // Searching all also looks into children that an ordinary traversal would skip.
    shapes.setSearchingAll(true);
    shapes.apply(loaded.root.get());
    result.shapes = shapes.getPaths().getLength();
    SoGetBoundingBoxAction box{SbViewportRegion()};
    box.apply(loaded.root.get());
    result.box = box.getBoundingBox();
    // Materials and images as a traversal meets them, inside the shapes' fields.
    SoCallbackAction nodes;
    nodes.addPreCallback(
        SoVRMLMaterial::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoNode *node) {
            const SbColor c = static_cast<const SoVRMLMaterial *>(node)->diffuseColor.getValue();
            // Counts as red only with R above 0.9 and G, B below 0.1, so the blue material and a
            // white one never set it. The |= keeps it set once met.
            static_cast<ReadBack *>(data)->red |= c[0] > 0.9f && c[1] < 0.1f && c[2] < 0.1f;
            return SoCallbackAction::CONTINUE;
        },
        &result);
    nodes.addPreCallback(
        SoVRMLImageTexture::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoNode *node) {
            const auto *texture = static_cast<const SoVRMLImageTexture *>(node);
            // Only the first address of each texture is recorded; a texture with an empty url
            // field adds nothing.
            if (texture->url.getNum() > 0)
                static_cast<ReadBack *>(data)->textures << QString::fromUtf8(texture->url[0].getString());
            return SoCallbackAction::CONTINUE;
        },
        &result);
    nodes.apply(loaded.root.get());
    return result;
}

bool near(const SbVec3f &a, const SbVec3f &b)
{
    // Corners are compared within a distance of 0.001 to absorb float error from the formats.
    return (a - b).length() < 1e-3f;
}

QString text(const SbVec3f &v)
{
    // Shows a corner in failure messages.
    return u"(%1 %2 %3)"_s.arg(v[0]).arg(v[1]).arg(v[2]);
}

// A binary glTF of two meshes whose first material's image is held in the file.
bool writeGlbWithImage(const QString &path)
{
    // The image is a 4 by 4 dark yellow PNG encoded in memory, then stored as the scene's only
    // embedded texture.
    QImage wood(4, 4, QImage::Format_RGB32);
    wood.fill(Qt::darkYellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!wood.save(&buffer, "PNG"))
        return false;
    std::unique_ptr<aiScene> scene = twoMeshes();
    scene->mNumTextures = 1;
    scene->mTextures = new aiTexture *[1];
    auto *texture = new aiTexture;
    texture->mWidth = unsigned(png.size());
    // A height of 0 marks the texture as compressed file data of mWidth bytes, with its format
    // given by achFormatHint.
    texture->mHeight = 0;
    std::strcpy(texture->achFormatHint, "png");
    texture->pcData = reinterpret_cast<aiTexel *>(new char[png.size()]);
    std::memcpy(texture->pcData, png.constData(), size_t(png.size()));
    scene->mTextures[0] = texture;
    // "*0" is assimp's address for embedded texture 0, set as the red material's diffuse image.
    const aiString address("*0");
    scene->mMaterials[0]->AddProperty(&address, AI_MATKEY_TEXTURE_DIFFUSE(0));
    Assimp::Exporter writer;
    return writer.Export(scene.get(), "glb2", QFile::encodeName(path).constData()) == AI_SUCCESS;
}

} // namespace

// Other programs' models: written by assimp's own exporters, read back through the importer into
// VRML, and that VRML through the viewer's reader.
class tst_Import : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void everySuffixIsReadByAssimp();
    void importsEachFormat_data();
    void importsEachFormat();
    void texturesGoBesideTheVrml();
    void embeddedImagesAreWrittenOut();
    void namesNeverReplaceAFile();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();
    void filesAreNamedBeforeTheyAreMade();
    void childWritesWhatTheReadWrites();
    void crashersAreRefusedInAChild_data();
    void crashersAreRefusedInAChild();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void tst_Import::everySuffixIsReadByAssimp()
{
    Assimp::Importer importer;
    // Every suffix the program lists must be accepted by assimp's importer. The suffix names the
    // failing entry.
    for (const char *suffix : kModelSuffixes)
        QVERIFY2(importer.IsExtensionSupported(QByteArray(".") + suffix), suffix);
    // Only the file name's last suffix counts, in any case: a dot in a directory name does not
    // make a model, and .wrl is not a model suffix.
    QVERIFY(isModelPath(u"/a.b/Chair.OBJ"_s));
    QVERIFY(!isModelPath(u"/a.obj/chair"_s));
    QVERIFY(!isModelPath(u"chair.wrl"_s));
}

void tst_Import::importsEachFormat_data()
{
    QTest::addColumn<QString>("exporter"); // assimp's id
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("shapes");   // a format of one mesh merges the two
    QTest::addColumn<bool>("colours"); // the format keeps the materials' colours
    QTest::addColumn<bool>("placed");  // the exporter keeps the nodes' transforms
    QTest::addColumn<bool>("zUp");     // the exporter turned the scene to stand on z, as the format has it
    // STL and PLY carry one mesh and no materials, so the two meshes come back as one uncoloured
    // shape.
    QTest::newRow("STL text") << u"stl"_s << u"stl"_s << 1 << false << false << false;
    QTest::newRow("STL binary") << u"stlb"_s << u"stl"_s << 1 << false << false << false;
    QTest::newRow("OBJ with MTL") << u"obj"_s << u"obj"_s << 2 << true << true << false;
    QTest::newRow("glTF") << u"gltf2"_s << u"gltf"_s << 2 << true << true << false;
    QTest::newRow("glTF binary") << u"glb2"_s << u"glb"_s << 2 << true << true << false;
    QTest::newRow("PLY text") << u"ply"_s << u"ply"_s << 1 << false << false << false;
    QTest::newRow("PLY binary") << u"plyb"_s << u"ply"_s << 1 << false << false << false;
    // 3MF and 3DS rows are written with pre-transformed vertices, since their exporters keep no
    // node transforms.
    QTest::newRow("3MF") << u"3mf"_s << u"3mf"_s << 2 << true << false << false;
    QTest::newRow("Collada") << u"collada"_s << u"dae"_s << 2 << true << true << false;
    // The 3DS row checks its box in z-up form.
    QTest::newRow("3DS") << u"3ds"_s << u"3ds"_s << 2 << true << false << true;
    // assimp's DirectX writer gives every material white.
    QTest::newRow("DirectX") << u"x"_s << u"x"_s << 2 << false << true << false;
}

void tst_Import::importsEachFormat()
{
    QFETCH(QString, exporter);
    QFETCH(QString, suffix);
    QFETCH(int, shapes);
    QFETCH(bool, colours);
    QFETCH(bool, placed);
    QFETCH(bool, zUp);
    const QString model = path(u"two-%1.%2"_s.arg(exporter, suffix));
    Assimp::Exporter writer;
    // Where assimp's exporter leaves the nodes out, the meshes are written where their nodes place them.
    const unsigned steps = placed ? 0u : unsigned(aiProcess_PreTransformVertices);
    QCOMPARE(
        writer.Export(twoMeshes().get(), exporter.toLatin1().constData(), QFile::encodeName(model).constData(), steps),
        AI_SUCCESS);
    const QString vrml = path(u"two-%1.wrl"_s.arg(exporter));
    const ModelWriteResult written = writeModelVrml(model, vrml);
    QVERIFY2(written.ok(), qPrintable(written.detail));
    // The VRML is listed last, after any images written for it.
    QCOMPARE(written.written.last(), vrml);
    const ReadBack back = readBack(vrml);
    QCOMPARE(back.shapes, shapes);
    // Turned to stand on z, the triangle's y range 0..2 becomes z from -2 to 0. With the cube's
    // ±0.5 this gives z from -2 to 0.5 and y from -0.5 to 0.5, while x keeps 0 to 2.5.
    const SbVec3f min = zUp ? SbVec3f(0, -0.5f, -2) : SbVec3f(0, -0.5f, -0.5f);
    const SbVec3f max = zUp ? SbVec3f(2.5f, 0.5f, 0.5f) : SbVec3f(2.5f, 2, 0.5f);
    QVERIFY2(near(back.box.getMin(), min), qPrintable(text(back.box.getMin())));
    QVERIFY2(near(back.box.getMax(), max), qPrintable(text(back.box.getMax())));
    // Formats that drop materials must come back with no red, and formats that keep them with red.
    QCOMPARE(back.red, colours);
}

// A texture that is a file of its own is copied beside the VRML and addressed there.
void tst_Import::texturesGoBesideTheVrml()
{
    QDir().mkpath(path(u"textured/tex"_s));
    QDir().mkpath(path(u"out"_s));
    QImage wood(4, 4, QImage::Format_RGB32);
    wood.fill(Qt::darkYellow);
    QVERIFY(wood.save(path(u"textured/tex/wood.png"_s)));
    // Another wood.png already beside the output stays as it is.
    QImage other(2, 2, QImage::Format_RGB32);
    other.fill(Qt::green);
    // A different image already named wood.png in the output directory; its bytes are read so the
    // test can prove they are left unchanged.
    QVERIFY(other.save(path(u"out/wood.png"_s)));
    const QByteArray before = readAllOf(path(u"out/wood.png"_s));
    Assimp::Exporter writer;
    QCOMPARE(writer.Export(twoMeshes(true).get(), "obj", QFile::encodeName(path(u"textured/chair.obj"_s)).constData()),
             AI_SUCCESS);
    const ModelWriteResult written = writeModelVrml(path(u"textured/chair.obj"_s), path(u"out/chair.wrl"_s));
    QVERIFY2(written.ok(), qPrintable(written.detail));
    // The copy takes the next free name, wood (2).png, and images are listed before the VRML.
    QCOMPARE(written.written, (QStringList{path(u"out/wood (2).png"_s), path(u"out/chair.wrl"_s)}));
    QCOMPARE(readAllOf(path(u"out/wood.png"_s)), before);
    QCOMPARE(QImage(path(u"out/wood (2).png"_s)).pixelColor(0, 0), QColor(Qt::darkYellow));
    // The VRML addresses the copy by its bare name, relative to its own directory.
    QCOMPARE(readBack(path(u"out/chair.wrl"_s)).textures, QStringList{u"wood (2).png"_s});
    // The same image again is not copied twice.
    const ModelWriteResult again = writeModelVrml(path(u"textured/chair.obj"_s), path(u"out/chair2.wrl"_s));
    // The second import lists only the new VRML, so no further wood (3).png is made.
    QCOMPARE(again.written, QStringList{path(u"out/chair2.wrl"_s)});
}

// An image held in a binary glTF is written out beside the VRML, named after the model.
void tst_Import::embeddedImagesAreWrittenOut()
{
    QDir().mkpath(path(u"embedded"_s));
    QVERIFY(writeGlbWithImage(path(u"embedded/chair.glb"_s)));
    const ModelWriteResult written = writeModelVrml(path(u"embedded/chair.glb"_s), path(u"embedded/chair.wrl"_s));
    QVERIFY2(written.ok(), qPrintable(written.detail));
    // The embedded image is named after the model's base name plus its texture index, giving
    // chair_0.png for "*0".
    QCOMPARE(written.written, (QStringList{path(u"embedded/chair_0.png"_s), path(u"embedded/chair.wrl"_s)}));
    QCOMPARE(QImage(path(u"embedded/chair_0.png"_s)).pixelColor(1, 1), QColor(Qt::darkYellow));
    QCOMPARE(readBack(path(u"embedded/chair.wrl"_s)).textures, QStringList{u"chair_0.png"_s});
}

void tst_Import::namesNeverReplaceAFile()
{
    QDir().mkpath(path(u"names"_s));
    // A free name comes back unchanged. Taken names get " (2)", " (3)" and so on, inserted before
    // the suffix.
    QCOMPARE(freeFileName(path(u"names"_s), u"chair.wrl"_s), u"chair.wrl"_s);
    writeAllTo(path(u"names/chair.wrl"_s), "x");
    QCOMPARE(freeFileName(path(u"names"_s), u"chair.wrl"_s), u"chair (2).wrl"_s);
    writeAllTo(path(u"names/chair (2).wrl"_s), "x");
    QCOMPARE(freeFileName(path(u"names"_s), u"chair.wrl"_s), u"chair (3).wrl"_s);
    // A link to nothing is a name taken too.
    QVERIFY(QFile::link(path(u"names/nowhere"_s), path(u"names/chair (3).wrl"_s)));
    QCOMPARE(freeFileName(path(u"names"_s), u"chair.wrl"_s), u"chair (4).wrl"_s);
}

void tst_Import::refusesWhatItCannotRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("maxTriangles");
    QTest::addColumn<QString>("detail"); // how it ends
    // A tetrahedron: four vertices and four triangles.
    const QByteArray tetra = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";
    // Four triangles against a limit of 3, so the model is refused after being read.
    QTest::newRow("too many triangles") << u"tetra.obj"_s << tetra << kMaxModelBytes << 3
                                        << u": more than 3 triangles, the most a model may have"_s;
    // The text is longer than 10 bytes, so it is refused before assimp reads it.
    QTest::newRow("too many bytes") << u"tetra.obj"_s << tetra << qint64(10) << 100
                                    << u": larger than 10 bytes, the most a model may be; not read"_s;
    // An empty expected ending matches any message, so for these two rows only the leading model
    // path is checked.
    QTest::newRow("no triangles") << u"points.obj"_s << QByteArray("v 0 0 0\nv 1 0 0\np 1\np 2\n") << kMaxModelBytes
                                  << 100 << u""_s;
    QTest::newRow("not a model") << u"text.stl"_s << QByteArray("hello\n") << kMaxModelBytes << 100 << u""_s;
}

// One message that names the file, and nothing written: no VRML, no image.
void tst_Import::refusesWhatItCannotRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, maxBytes);
    QFETCH(int, maxTriangles);
    QFETCH(QString, detail);
    // Cleared on every row, so files left by an earlier row cannot fill the output directory.
    QDir(path(u"refused"_s)).removeRecursively();
    QDir().mkpath(path(u"refused/out"_s));
    const QString model = path(u"refused/"_s + name);
    writeAllTo(model, bytes);
    const ModelWriteResult written =
        writeModelVrml(model, path(u"refused/out/x.wrl"_s), {maxBytes, std::size_t(maxTriangles)});
    QVERIFY(!written.ok());
    QVERIFY2(written.detail.startsWith(model + u": "_s), qPrintable(written.detail));
    QVERIFY2(written.detail.endsWith(detail), qPrintable(written.detail));
    QVERIFY(written.written.isEmpty());
    // The output directory must hold no files at all, so not even a partial image or VRML may be
    // left.
    QCOMPARE(QDir(path(u"refused/out"_s)).entryList(QDir::Files), QStringList());
}

// Every file an import makes is named to the notice before it is there, and only those.
void tst_Import::filesAreNamedBeforeTheyAreMade()
{
    QDir().mkpath(path(u"named/tex"_s));
    QDir().mkpath(path(u"named/out"_s));
    QImage wood(4, 4, QImage::Format_RGB32);
    wood.fill(Qt::darkYellow);
    QVERIFY(wood.save(path(u"named/tex/wood.png"_s)));
    Assimp::Exporter writer;
    QCOMPARE(writer.Export(twoMeshes(true).get(), "obj", QFile::encodeName(path(u"named/chair.obj"_s)).constData()),
             AI_SUCCESS);
    QVERIFY(writeGlbWithImage(path(u"named/lamp.glb"_s)));
    // chair.obj has an image file to copy and lamp.glb an embedded image to write out, so each
    // import makes exactly two files.
    for (const QString &model : {u"chair.obj"_s, u"lamp.glb"_s}) {
        QStringList named;
        QStringList thereAlready;
        const QString output = path(u"named/out/"_s + QFileInfo(model).completeBaseName() + u".wrl"_s);
        const ModelWriteResult written =
            writeModelVrml(path(u"named/"_s + model), output, {}, [&](const QString &file) {
                named << file;
                if (QFileInfo::exists(file))
                    thereAlready << file;
            });
        QVERIFY2(written.ok(), qPrintable(written.detail));
        QCOMPARE(written.written.size(), 2);
        QCOMPARE(named, written.written);
        QCOMPARE(thereAlready, QStringList());
    }
}

// Read by the converter in a child process, a model gives the files and warnings it gives read here.
void tst_Import::childWritesWhatTheReadWrites()
{
    QDir().mkpath(path(u"child/in"_s));
    QDir().mkpath(path(u"child/out"_s));
    QVERIFY(writeGlbWithImage(path(u"child/in/chair.glb"_s)));
    // The MTL names wood.png, but no such file is in child/in. The import succeeds with a warning,
    // and no image is written.
    writeAllTo(path(u"child/in/lamp.obj"_s),
               "mtllib lamp.mtl\nusemtl wood\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    writeAllTo(path(u"child/in/lamp.mtl"_s), "newmtl wood\nKd 1 1 1\nmap_Kd wood.png\n");
    // Runs the converter program whose path the build defines as PLOVERA_CONVERT.
    ChildImport child(QStringLiteral(PLOVERA_CONVERT));
    const ModelWriteResult chair = child.run(path(u"child/in/chair.glb"_s), path(u"child/out/chair.wrl"_s));
    QVERIFY2(chair.ok(), qPrintable(chair.detail));
    QCOMPARE(chair.written, (QStringList{path(u"child/out/chair_0.png"_s), path(u"child/out/chair.wrl"_s)}));
    QCOMPARE(chair.warnings, QStringList());
    QCOMPARE(readBack(path(u"child/out/chair.wrl"_s)).textures, QStringList{u"chair_0.png"_s});
    const ModelWriteResult lamp = child.run(path(u"child/in/lamp.obj"_s), path(u"child/out/lamp.wrl"_s));
    QVERIFY2(lamp.ok(), qPrintable(lamp.detail));
    QCOMPARE(lamp.written, QStringList{path(u"child/out/lamp.wrl"_s)});
    QCOMPARE(lamp.warnings,
             QStringList{u"%1: the image wood.png is missing; drawn without it"_s.arg(path(u"child/in/lamp.obj"_s))});
    // A refusal is the converter's own words, naming the model.
    writeAllTo(path(u"child/in/text.stl"_s), "hello\n");
    const ModelWriteResult text = child.run(path(u"child/in/text.stl"_s), path(u"child/out/text.wrl"_s));
    QVERIFY(!text.ok());
    QVERIFY2(text.detail.startsWith(path(u"child/in/text.stl"_s) + u": "_s), qPrintable(text.detail));
    QVERIFY(!text.detail.contains(u"plovera-convert"_s));
    // Hidden is included so leftover temporary files would be seen. Only the three files of the
    // two successful imports may be there, with nothing from text.stl.
    QCOMPARE(QDir(path(u"child/out"_s)).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"chair.wrl"_s, u"chair_0.png"_s, u"lamp.wrl"_s}));
}

// The inputs that crash, hang or exhaust assimp (the first byte picks the suffix among
// kModelSuffixes, as fuzz_import_model reads them) end in a refusal when read in a child, with
// nothing written.
void tst_Import::crashersAreRefusedInAChild_data()
{
    QTest::addColumn<QString>("crasher");
    // The saved inputs are listed from the PLOVERA_CRASHERS directory and sorted so the rows keep
    // the same order on every run. With none, the test is skipped.
    QDirIterator it(QStringLiteral(PLOVERA_CRASHERS), QDir::Files);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    files.sort();
    for (const QString &file : std::as_const(files))
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
    if (files.isEmpty())
        QSKIP("no crashers saved");
}

void tst_Import::crashersAreRefusedInAChild()
{
    QFETCH(QString, crasher);
    const QByteArray bytes = readAllOf(crasher);
    QVERIFY(!bytes.isEmpty());
    // The byte is taken as unsigned before the modulo, so bytes above 127 do not give a negative
    // index. The rest of the file, after that byte, is written as the model.
    const char *suffix = kModelSuffixes[std::uint8_t(bytes.at(0)) % std::size(kModelSuffixes)];
    QDir(path(u"crash"_s)).removeRecursively();
    QDir().mkpath(path(u"crash/out"_s));
    const QString model = path(u"crash/model."_s + QLatin1StringView(suffix));
    writeAllTo(model, bytes.mid(1));
    // Tighter than the editor's limits: the hangs among them need not take a minute each to be stopped.
    ChildImport child(QStringLiteral(PLOVERA_CONVERT), {10, qint64(4) << 30, 60, 300});
    const ModelWriteResult written = child.run(model, path(u"crash/out/model.wrl"_s));
    QVERIFY2(!written.ok(), qPrintable(crasher));
    QVERIFY2(written.detail.startsWith(model + u": "_s), qPrintable(written.detail));
    // System adds special files and broken links to the listing, so the output directory must hold
    // no entry of any kind.
    QCOMPARE(QDir(path(u"crash/out"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

QTEST_GUILESS_MAIN(tst_Import)
#include "tst_import.moc"
