/*
 * Builds Coin VRML nodes straight from the text of one top-level Transform, without SoInput, and
 * keeps a process-wide switch that callers check before using it. readWrittenNode makes a
 * WrittenReader over the text. Its read() expects the word Transform, then descends through
 * transform, shape or inlined, appearance, plain and geometry, each of which takes a braced list
 * of fields. All of them share one cursor and one failed flag. A helper that meets anything
 * unexpected sets the flag, and each level checks it before handing back its node, so any failure
 * gives null for the whole text.
 */
#include "vrml/vrmlfastread.h"

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/fields/SoMFString.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFVec3f.h>

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Relaxed loads and stores are enough because no other data is published through this flag.
std::atomic<bool> g_enabled{true};

// Longer numbers go to the full reader, which reads them into a buffer of its own.
constexpr qsizetype kMaxNumberLength = 64;

bool isBlank(char c)
{
    // Commas count as blanks, as in VRML, so "1, 2, 3" reads as three numbers.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

bool isDelimiter(char c)
{
    // '#' is a delimiter so that a comment touching a word ends the word, and the next skipBlanks
    // then fails on it.
    return isBlank(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A recursive descent over the text; any surprise sets failed, and the nodes made so far go.
class WrittenReader
{
public:
    explicit WrittenReader(QByteArrayView text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    // Succeeds only when the text is one Transform followed by nothing but blanks; any trailing
    // text, even a comment, gives null.
    CoinRef<SoNode> read()
    {
        if (word() != "Transform")
            return {};
        CoinRef<SoNode> node = transform();
        skipBlanks();
        if (m_failed || m_at != m_end)
            return {};
        return node;
    }

private:
    const char *m_at;
    const char *m_end;
    bool m_failed = false;

    // Returns false so that callers can write return fail(); the flag stays set for the rest of
    // the read.
    bool fail()
    {
        m_failed = true;
        return false;
    }

    // Blanks before the next token. A comment or a control character is not taken.
    void skipBlanks()
    {
        while (m_at < m_end && isBlank(*m_at))
            ++m_at;
        // Stops at the first non-blank. A comment or control byte there fails the read instead of
        // being skipped, so such text goes to the full reader.
        if (m_at < m_end && (*m_at == '#' || uchar(*m_at) < 0x20 || *m_at == 0x7f))
            fail();
    }

    QByteArrayView word()
    {
        skipBlanks();
        const char *start = m_at;
        // A word runs up to a delimiter or control byte, so it may be empty, e.g. when the cursor
        // sits at '{'; an empty word matches no name the callers compare it with.
        while (m_at < m_end && !isDelimiter(*m_at) && uchar(*m_at) >= 0x20 && *m_at != 0x7f)
            ++m_at;
        return {start, m_at - start};
    }

    bool punctuation(char c)
    {
        skipBlanks();
        // Unlike closes(), a missing character here is a failure.
        if (m_failed || m_at >= m_end || *m_at != c)
            return fail();
        ++m_at;
        return true;
    }

    // Past a "}" when it comes next.
    bool closes()
    {
        skipBlanks();
        // A missing '}' is not a failure here: the field loops then read the next field name
        // instead.
        if (m_failed || m_at >= m_end || *m_at != '}')
            return false;
        ++m_at;
        return true;
    }

    // A plain decimal number as the reader takes it: sign, digits with at most one point, an
    // exponent; finite within a float (others are left out with a warning by the full reader).
    bool number(float *value)
    {
        // The shape is checked by hand first so that from_chars only ever sees plain decimals;
        // words such as inf, nan, 0x10 or 1e fail at the digit checks.
        const QByteArrayView text = word();
        if (text.isEmpty() || text.size() > kMaxNumberLength)
            return fail();
        qsizetype i = 0;
        const bool negative = text[0] == '-';
        if (text[0] == '-' || text[0] == '+')
            ++i;
        // The sign is left out of the parse, since from_chars does not take a leading '+', and is
        // applied at the end.
        const qsizetype mantissa = i;
        qsizetype digits = 0;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && isDigit(text[i]))
                ++i, ++digits;
        }
        if (digits == 0)
            return fail();
        if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
                ++i;
            qsizetype exponent = 0;
            while (i < text.size() && isDigit(text[i]))
                ++i, ++exponent;
            if (exponent == 0)
                return fail();
        }
        if (i != text.size())
            return fail();
        double magnitude = 0;
        const char *first = text.data() + mantissa;
        const char *last = text.data() + text.size();
        // Example: "-2.5e1" sets negative, parses "2.5e1" as 25.0 and stores -25.0f.
        const auto [end, error] = std::from_chars(first, last, magnitude, std::chars_format::general);
        // A magnitude above the float maximum, e.g. 1e39, fails instead of becoming an infinite
        // float.
        if (error != std::errc() || end != last || !std::isfinite(magnitude) ||
            magnitude > double(std::numeric_limits<float>::max()))
            return fail();
        // As the reader does: the decimal to a double, the double to a float.
        *value = float(negative ? -magnitude : magnitude);
        return true;
    }

    bool vector(SbVec3f *value)
    {
        float x = 0, y = 0, z = 0;
        // Stops at the first bad number and leaves value unchanged.
        if (!number(&x) || !number(&y) || !number(&z))
            return false;
        value->setValue(x, y, z);
        return true;
    }

    bool boolean(SbBool *value)
    {
        const QByteArrayView text = word();
        if (text == "TRUE")
            *value = TRUE;
        else if (text == "FALSE")
            *value = FALSE;
        else
            return fail();
        return true;
    }

    // A quoted string; of the escapes only \" and \\, which the writer makes.
    bool string(QByteArray *value)
    {
        // Takes one string that opens with a quote; a bracketed list such as url [ "a" ] fails
        // here and goes to the full reader.
        if (!punctuation('"'))
            return false;
        value->clear();
        for (;;) {
            if (m_at >= m_end)
                return fail();
            const char c = *m_at++;
            if (c == '"')
                return true;
            // Tab, newline and carriage return may appear inside a string; other control bytes and
            // DEL fail.
            if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return fail();
            if (c == 0x7f)
                return fail();
            // Example: the text a\"b\\c yields a"b\c. Any other byte after a backslash fails.
            if (c == '\\') {
                if (m_at >= m_end || (*m_at != '"' && *m_at != '\\'))
                    return fail();
                value->append(*m_at++);
                continue;
            }
            value->append(c);
        }
    }

    // Each field of a node at most once: seen holds a bit per field.
    bool once(unsigned *seen, int field)
    {
        // A repeated field fails the read. The field index must be below 32; the callers use at
        // most five bits.
        if (*seen & (1u << field))
            return fail();
        *seen |= 1u << field;
        return true;
    }

    CoinRef<SoNode> transform()
    {
        // Held by a CoinRef from the start, so each early return of {} lets the partly built node
        // go, with any child already added.
        CoinRef<SoVRMLTransform> node(new SoVRMLTransform);
        if (!punctuation('{'))
            return {};
        unsigned seen = 0;
        // Fields may come in any order until the closing brace.
        while (!closes() && !m_failed) {
            const QByteArrayView field = word();
            // When once() fails it sets the flag, and the chain falls through to the final else,
            // which returns null.
            if (field == "translation" && once(&seen, 0)) {
                SbVec3f v;
                if (vector(&v))
                    node->translation.setValue(v);
            } else if (field == "rotation" && once(&seen, 1)) {
                SbVec3f axis;
                float angle = 0;
                // break leaves the loop with the flag set, so the check after the loop returns
                // null.
                if (!vector(&axis) || !number(&angle))
                    break;
                // An axis of zeros with a nonzero angle, e.g. 0 0 0 1.5, returns null and leaves
                // the text to the full reader.
                if (axis == SbVec3f(0, 0, 0)) {
                    // The reader takes an axis of zeros as the z axis when the angle is 0 too.
                    if (angle != 0.0f)
                        return {};
                    axis.setValue(0, 0, 1);
                }
                node->rotation.setValue(SbRotation(axis, angle));
            } else if (field == "scale" && once(&seen, 2)) {
                SbVec3f v;
                if (vector(&v))
                    node->scale.setValue(v);
            } else if (field == "children" && once(&seen, 3)) {
                // children holds either an empty list or exactly one Shape or Inline; a second
                // child or any other node type returns null.
                if (!punctuation('['))
                    break;
                skipBlanks();
                if (m_at < m_end && *m_at == ']') {
                    ++m_at;
                    node->children.setDefault(FALSE); // read, though empty
                    continue;
                }
                const QByteArrayView type = word();
                CoinRef<SoNode> child = type == "Shape" ? shape() : type == "Inline" ? inlined() : CoinRef<SoNode>();
                if (!child || !punctuation(']'))
                    return {};
                node->addChild(child.get());
            } else {
                return {};
            }
        }
        if (m_failed)
            return {};
        return CoinRef<SoNode>(node.get());
    }

    CoinRef<SoNode> inlined()
    {
        CoinRef<SoVRMLInline> node(new SoVRMLInline);
        if (!punctuation('{'))
            return {};
        unsigned seen = 0;
        while (!closes() && !m_failed) {
            const QByteArrayView field = word();
            QByteArray address;
            // url takes a single quoted string, not a list; any other field returns null.
            if (field == "url" && once(&seen, 0) && string(&address)) {
                // As the reader sets it: without telling the node, which would look for the file.
                node->url.enableNotify(FALSE);
                node->url.setValue(address.constData());
                node->url.enableNotify(TRUE);
            } else {
                return {};
            }
        }
        if (m_failed)
            return {};
        // As after the reader reads one: its data asked for (the loader fills it in).
        node->requestURLData();
        return CoinRef<SoNode>(node.get());
    }

    CoinRef<SoNode> shape()
    {
        CoinRef<SoVRMLShape> node(new SoVRMLShape);
        if (!punctuation('{'))
            return {};
        unsigned seen = 0;
        while (!closes() && !m_failed) {
            const QByteArrayView field = word();
            CoinRef<SoNode> value;
            if (field == "appearance" && once(&seen, 0)) {
                // The node type must follow the field name, as in appearance Appearance { ... }.
                if (word() != "Appearance" || !(value = appearance()))
                    return {};
                node->appearance.setValue(value.get());
            } else if (field == "geometry" && once(&seen, 1)) {
                // geometry() gets the next word as the type; an unknown type sets the flag and
                // yields null.
                if (!(value = geometry(word())))
                    return {};
                node->geometry.setValue(value.get());
            } else {
                return {};
            }
        }
        if (m_failed)
            return {};
        return CoinRef<SoNode>(node.get());
    }

    CoinRef<SoNode> appearance()
    {
        CoinRef<SoVRMLAppearance> node(new SoVRMLAppearance);
        if (!punctuation('{'))
            return {};
        unsigned seen = 0;
        while (!closes() && !m_failed) {
            const QByteArrayView field = word();
            CoinRef<SoNode> value;
            if (field == "material" && once(&seen, 0)) {
                // Only these fields are accepted, so a Material that also sets shininess, for
                // example, sends the whole text to the full reader.
                if (word() != "Material" || !(value = plain<SoVRMLMaterial>(
                                                  {"diffuseColor", "emissiveColor", "specularColor", "transparency"})))
                    return {};
                node->material.setValue(value.get());
            } else if (field == "texture" && once(&seen, 1)) {
                if (word() != "ImageTexture" || !(value = plain<SoVRMLImageTexture>({"url", "repeatS", "repeatT"})))
                    return {};
                node->texture.setValue(value.get());
            } else {
                return {};
            }
        }
        if (m_failed)
            return {};
        return CoinRef<SoNode>(node.get());
    }

    // A node of plain values: the fields named, each at most once, read by their types.
    template <typename Node>
    CoinRef<SoNode> plain(std::initializer_list<const char *> names)
    {
        CoinRef<Node> node(new Node);
        if (!punctuation('{'))
            return {};
        unsigned seen = 0;
        while (!closes() && !m_failed) {
            const QByteArrayView name = word();
            // A field's index in names is its bit in seen, so the five names of Cylinder use bits
            // 0 to 4.
            const auto known = std::find_if(names.begin(), names.end(), [name](const char *n) { return name == n; });
            // The name is looked up on the node, and value() fills the field with the parser that
            // matches its type.
            if (known == names.end() || !once(&seen, int(known - names.begin())) ||
                !value(node->getField(SbName(*known))))
                return {};
        }
        if (m_failed)
            return {};
        return CoinRef<SoNode>(node.get());
    }

    // One value into field, as its type asks.
    bool value(SoField *field)
    {
        // Field types are compared exactly; a type not listed here fails the read.
        const SoType type = field->getTypeId();
        if (type == SoSFFloat::getClassTypeId()) {
            float v = 0;
            if (!number(&v))
                return false;
            static_cast<SoSFFloat *>(field)->setValue(v);
        } else if (type == SoSFVec3f::getClassTypeId() || type == SoSFColor::getClassTypeId()) {
            SbVec3f v;
            if (!vector(&v))
                return false;
            if (type == SoSFColor::getClassTypeId())
                static_cast<SoSFColor *>(field)->setValue(v);
            else
                static_cast<SoSFVec3f *>(field)->setValue(v);
        } else if (type == SoSFBool::getClassTypeId()) {
            SbBool v = FALSE;
            if (!boolean(&v))
                return false;
            static_cast<SoSFBool *>(field)->setValue(v);
        } else if (type == SoMFString::getClassTypeId()) {
            QByteArray v;
            if (!string(&v))
                return false;
            // The MFString gets the single string as its only value.
            static_cast<SoMFString *>(field)->setValue(v.constData());
        } else {
            return fail();
        }
        return true;
    }

    CoinRef<SoNode> geometry(QByteArrayView type)
    {
        // Each geometry takes only its listed fields. For example, a Box with size 2 2 2 sets its
        // size, and anything unset keeps the node's default.
        if (type == "Box")
            return plain<SoVRMLBox>({"size"});
        if (type == "Sphere")
            return plain<SoVRMLSphere>({"radius"});
        if (type == "Cone")
            return plain<SoVRMLCone>({"bottomRadius", "height", "side", "bottom"});
        if (type == "Cylinder")
            return plain<SoVRMLCylinder>({"radius", "height", "side", "top", "bottom"});
        fail();
        return {};
    }
};

} // namespace

// A fresh reader for each call, so no cursor or failed flag carries over from one text to the
// next.
CoinRef<SoNode> readWrittenNode(QByteArrayView text)
{
    return WrittenReader(text).read();
}

void setWrittenReaderEnabled(bool on)
{
    g_enabled.store(on, std::memory_order_relaxed);
}

bool writtenReaderEnabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}
