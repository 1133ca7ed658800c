/*
 * Tests how the placement functions rewrite a component's position, rotation and scale, judging
 * each result by the Coin matrix that coinMatrix builds from the record. box() makes a record with
 * only the parts a row needs. writtenMatrix applies one move, turn or size and compares the result
 * with a matrix built by expected() from a translation, rotation and scale. aroundCentre checks
 * two boxes turned or sized about a shared centre, and identityFirst and numberFormat check which
 * parts get enabled and how values are written as text. snapped checks grid rounding on its own.
 * initTestCase sets up Coin before any test builds a matrix.
 */
#include "coinmatrix.h"
#include "editor/placement.h"
#include "vrml/vrmlsetup.h"

#include <QTest>

#include <numbers>

using namespace Qt::StringLiterals;
using placement::Vec3;

namespace {

// A quarter turn, π/2 radians; every turn in writtenMatrix uses this angle, so its rows give only
// an axis.
constexpr double kQuarter = std::numbers::pi / 2;

// A box at "x y z"; rotation "ax ay az angle" and scale "sx sy sz" enabled when given.
GeometryRecord box(const QString &position, const QString &rotation = {}, const QString &scale = {})
{
    GeometryRecord r;
    InitDefaultRecord(r);
    r.Name = u"B"_s;
    r.ShapeKind = ShapeKind::Box;
    r.ShapeParams = DefaultShapeParams(ShapeKind::Box);
    const QStringList p = position.split(u' ');
    r.Position = {SettingValue(p[0]), SettingValue(p[1]), SettingValue(p[2]), kTrue};
    if (!rotation.isEmpty()) {
        const QStringList a = rotation.split(u' ');
        r.Rotation = {SettingValue(a[0]), SettingValue(a[1]), SettingValue(a[2]), SettingValue(a[3]), kTrue};
    } else {
        r.Rotation.Enabled = kFalse;
    }
    if (!scale.isEmpty()) {
        const QStringList s = scale.split(u' ');
        r.Scale = {SettingValue(s[0]), SettingValue(s[1]), SettingValue(s[2]), kTrue};
    } else {
        r.Scale.Enabled = kFalse;
    }
    return r;
}

// Builds the reference matrix with SbMatrix::setTransform, narrowing each double to the float Coin
// stores.
SbMatrix expected(const Vec3 &t, const SbRotation &r, const Vec3 &s)
{
    SbMatrix m;
    m.setTransform(SbVec3f(float(t[0]), float(t[1]), float(t[2])), r, SbVec3f(float(s[0]), float(s[1]), float(s[2])));
    return m;
}

// The axis is given as three floats and the angle in radians, so rot(0, 0, 1, kQuarter) is a
// quarter turn about z.
SbRotation rot(float x, float y, float z, double angle)
{
    return SbRotation(SbVec3f(x, y, z), float(angle));
}

} // namespace

class tst_Placement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initCoin(); }
    void writtenMatrix_data();
    void writtenMatrix();
    void aroundCentre_data();
    void aroundCentre();
    void identityFirst();
    void numberFormat();
    void snapped_data();
    void snapped();
};

// Rows carry the operation as an int column, and writtenMatrix casts it back with Op(op).
enum class Op { Move, TurnWorld, TurnLocal, Size };

void tst_Placement::writtenMatrix_data()
{
    QTest::addColumn<GeometryRecord>("record");
    QTest::addColumn<int>("op");
    QTest::addColumn<Vec3>("amount"); // delta, axis (angle a quarter turn) or factors
    QTest::addColumn<SbMatrix>("matrix");

    // Coin composes rotations the other way round: a * b is a, then b.
    QTest::newRow("move") << box(u"1 2 3"_s) << int(Op::Move) << Vec3{0.5, -2, 0}
                          << expected({1.5, 0, 3}, SbRotation::identity(), {1, 1, 1});
    // The record has its rotation disabled and the turn enables it. The centre is the box's own
    // position (1 0 0), so the translation stays put.
    QTest::newRow("turn without rotation") << box(u"1 0 0"_s) << int(Op::TurnWorld) << Vec3{0, 0, 1}
                                           << expected({1, 0, 0}, rot(0, 0, 1, kQuarter), {1, 1, 1});
    // The box already has a quarter turn about x. A turn about world z applies after it, which is
    // rot(x) * rot(z) in Coin's order.
    QTest::newRow("turn composes in world axes")
        << box(u"0 0 0"_s, u"1 0 0 1.5707963267949"_s) << int(Op::TurnWorld) << Vec3{0, 0, 1}
        << expected({0, 0, 0}, rot(1, 0, 0, kQuarter) * rot(0, 0, 1, kQuarter), {1, 1, 1});
    // Here z is the box's own axis, so in Coin's order the new turn comes first: rot(z) * rot(x).
    QTest::newRow("turn composes in local axes")
        << box(u"0 0 0"_s, u"1 0 0 1.5707963267949"_s) << int(Op::TurnLocal) << Vec3{0, 0, 1}
        << expected({0, 0, 0}, rot(0, 0, 1, kQuarter) * rot(1, 0, 0, kQuarter), {1, 1, 1});
    // The scale 2 1 1 must survive the turn unchanged.
    QTest::newRow("turn keeps scale") << box(u"0 0 0"_s, {}, u"2 1 1"_s) << int(Op::TurnWorld) << Vec3{0, 1, 0}
                                      << expected({0, 0, 0}, rot(0, 1, 0, kQuarter), {2, 1, 1});
    QTest::newRow("size without scale") << box(u"0 0 0"_s) << int(Op::Size) << Vec3{2, 3, 0.5}
                                        << expected({0, 0, 0}, SbRotation::identity(), {2, 3, 0.5});
    // The existing scale 2 2 2 times the factors 1.5 1 1 gives 3 2 2, and the rotation of 0.7
    // about z is kept.
    QTest::newRow("size along own axes") << box(u"0 0 0"_s, u"0 0 1 0.7"_s, u"2 2 2"_s) << int(Op::Size)
                                         << Vec3{1.5, 1, 1} << expected({0, 0, 0}, rot(0, 0, 1, 0.7), {3, 2, 2});
    // A half turn plus a quarter turn about the same axis: π + π/2 = 3π/2, which is 3 * kQuarter.
    QTest::newRow("half turn from a half turn")
        << box(u"0 0 0"_s, u"0 1 0 3.14159265358979"_s) << int(Op::TurnWorld) << Vec3{0, 1, 0}
        << expected({0, 0, 0}, rot(0, 1, 0, 3 * kQuarter), {1, 1, 1});
}

void tst_Placement::writtenMatrix()
{
    QFETCH(GeometryRecord, record);
    QFETCH(int, op);
    QFETCH(Vec3, amount);
    QFETCH(SbMatrix, matrix);
    // Turns and sizes go round the component's own position here.
    const Vec3 centre = placement::positionOf(record);
    switch (Op(op)) {
    case Op::Move:
        placement::move({&record}, amount);
        break;
    case Op::TurnWorld:
        placement::turn({&record}, amount, kQuarter, centre);
        break;
    case Op::TurnLocal:
        // Picks the index of the first nonzero component of amount; the only TurnLocal row passes
        // (0 0 1), which gives 2.
        placement::turn({&record}, placement::localAxis(record, amount[0] ? 0 : amount[1] ? 1 : 2), kQuarter, centre);
        break;
    case Op::Size:
        placement::size({&record}, amount, centre);
        break;
    }
    const SbMatrix written = coinMatrix(record);
    // On a mismatch, the message prints both matrices.
    QVERIFY2(sameMatrix(written, matrix), qPrintable(matrixText(written) + u" ≠ "_s + matrixText(matrix)));
}

// Each row says whether the boxes are turned or sized, and where each box's translation must end
// up.
void tst_Placement::aroundCentre_data()
{
    QTest::addColumn<bool>("turning");
    QTest::addColumn<Vec3>("first");
    QTest::addColumn<Vec3>("second");

    // Two boxes at (1 0 0) and (3 0 0), centre (2 0 0).
    QTest::newRow("quarter turn about z") << true << Vec3{2, -1, 0} << Vec3{2, 1, 0};
    // Sizing x by 2 about x = 2 doubles each box's offset from the centre: 1 → 2 + 2·(−1) = 0, and
    // 3 → 2 + 2·1 = 4.
    QTest::newRow("sized twice in x") << false << Vec3{0, 0, 0} << Vec3{4, 0, 0};
}

void tst_Placement::aroundCentre()
{
    QFETCH(bool, turning);
    QFETCH(Vec3, first);
    QFETCH(Vec3, second);
    GeometryRecord a = box(u"1 0 0"_s);
    GeometryRecord b = box(u"3 0 0"_s);
    // Worked example: the box at (1 0 0) is offset (−1 0 0) from the centre. A quarter turn about
    // z maps that to (0 −1 0), so the box ends at (2 −1 0); the other box ends at (2 1 0).
    if (turning)
        placement::turn({&a, &b}, {0, 0, 1}, kQuarter, {2, 0, 0});
    else
        placement::size({&a, &b}, {2, 1, 1}, {2, 0, 0});
    // Each box also turns or scales about its own origin, so both get the same rotation and scale
    // in their matrices.
    const SbRotation r = turning ? rot(0, 0, 1, kQuarter) : SbRotation::identity();
    const Vec3 s = turning ? Vec3{1, 1, 1} : Vec3{2, 1, 1};
    QVERIFY(sameMatrix(coinMatrix(a), expected(first, r, s)));
    QVERIFY(sameMatrix(coinMatrix(b), expected(second, r, s)));
}

void tst_Placement::identityFirst()
{
    // Moving touches neither rotation nor scale; turning enables only the rotation, sizing only the scale.
    GeometryRecord r = box(u"0 0 0"_s);
    placement::move({&r}, {1, 0, 0});
    QCOMPARE(r.Rotation.Enabled, kFalse);
    QCOMPARE(r.Scale.Enabled, kFalse);
    // An angle of zero still enables the rotation, written as axis 0 1 0 with angle 0.
    placement::turn({&r}, {0, 1, 0}, 0, {0, 0, 0});
    QCOMPARE(r.Rotation.Enabled, kTrue);
    QCOMPARE(r.Scale.Enabled, kFalse);
    QCOMPARE(
        QStringList({r.Rotation.X.toText(), r.Rotation.Y.toText(), r.Rotation.Z.toText(), r.Rotation.Angle.toText()}),
        QStringList({u"0"_s, u"1"_s, u"0"_s, u"0"_s}));
    // Factors of 1 1 1 still enable the scale.
    placement::size({&r}, {1, 1, 1}, {0, 0, 0});
    QCOMPARE(r.Scale.Enabled, kTrue);
    QCOMPARE(QStringList({r.Scale.X.toText(), r.Scale.Y.toText(), r.Scale.Z.toText()}),
             QStringList({u"1"_s, u"1"_s, u"1"_s}));
    // Neither the zero turn nor the unit size about the origin moves the box away from where the
    // move put it.
    QCOMPARE(r.Position.X.toText(), u"1"_s);
}

void tst_Placement::numberFormat()
{
    // Sums that binary fractions cannot hold exactly still write as typed; no exponent, "." always.
    GeometryRecord r = box(u"0.1 -0.000001 1234567.25"_s);
    // 0.1 + 0.2 is 0.30000000000000004 in binary, yet it must be written as "0.3". Also,
    // 1234567.25 + 0.5 = 1234567.75 must be written in full, without an exponent.
    placement::move({&r}, {0.2, 0, 0.5});
    QCOMPARE(r.Position.X.toText(), u"0.3"_s);
    QCOMPARE(r.Position.Y.toText(), u"-0.000001"_s);
    QCOMPARE(r.Position.Z.toText(), u"1234567.75"_s);
    // The axis (0 0 2) is written normalised, so Z becomes "1". The angle π/3 is expected as
    // 1.0471975511966, with 14 significant digits. The centre is the position, so the position
    // text checked above stays as it is.
    placement::turn({&r}, {0, 0, 2}, std::numbers::pi / 3, placement::positionOf(r));
    QCOMPARE(r.Rotation.Z.toText(), u"1"_s);
    QCOMPARE(r.Rotation.Angle.toText(), u"1.0471975511966"_s);
}

void tst_Placement::snapped_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("direction");
    QTest::addColumn<double>("result");

    // A value already on a multiple of step moves a whole step in the given direction. A value
    // between multiples goes to the neighbouring multiple that way, and direction 0 goes to the
    // nearest multiple.
    QTest::newRow("on the grid, up") << 1.0 << 0.5 << 1 << 1.5;
    QTest::newRow("on the grid, down") << 1.0 << 0.5 << -1 << 0.5;
    QTest::newRow("between, up") << 0.3 << 0.25 << 1 << 0.5;
    QTest::newRow("between, down") << 0.3 << 0.25 << -1 << 0.25;
    QTest::newRow("negative, down") << -0.3 << 0.25 << -1 << -0.5;
    // The sum is slightly above 0.3, and the result expected one step up is 0.4.
    QTest::newRow("on the grid after rounding") << 0.1 + 0.2 << 0.1 << 1 << 0.4;
    // 2.6 / 5 = 0.52, which rounds to 1, so the nearest multiple is 5.
    QTest::newRow("nearest") << 2.6 << 5.0 << 0 << 5.0;
}

void tst_Placement::snapped()
{
    QFETCH(double, value);
    QFETCH(double, step);
    QFETCH(int, direction);
    QFETCH(double, result);
    // A tolerance of 1e-12 absorbs binary error in results such as 0.4; on failure, the message
    // prints the value actually returned.
    QVERIFY2(std::abs(placement::snapped(value, step, direction) - result) < 1e-12,
             qPrintable(QString::number(placement::snapped(value, step, direction))));
}

QTEST_GUILESS_MAIN(tst_Placement)
#include "tst_placement.moc"
