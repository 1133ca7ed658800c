/*
 * Records edits against an original byte text and renders the edited text on demand, leaving the
 * original untouched. m_edits stays sorted by start offset, and each edit either blanks a span or
 * replaces it with new bytes. replace, blank and substitute add edits, while textOf and text
 * render them. originalOffset maps a rendered offset back to the original, and cutAt uses it to
 * blank the narrowest recorded span around that place.
 */
#include "vrmlprepare.h"

#include <algorithm>

void VrmlPrepared::replace(qsizetype start, qsizetype end, const QByteArray &text)
{
    // Finds the first edit starting at or after start; the edit before it, if any, is the last
    // that starts earlier.
    const auto at =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    // Text that is blanked already stays blank.
    if (at != m_edits.begin() && std::prev(at)->end > start)
        return;
    m_edits.insert(at, Edit{start, end, text, false});
}

void VrmlPrepared::substitute(qsizetype start, qsizetype end, const QByteArray &text)
{
    blank(start, end);
    const auto at =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    // blank folds its span into any edit already covering start, so only a blank edit spanning
    // exactly start..end shows the span was still free.
    if (at == m_edits.end() || at->start != start || at->end != end || !at->blank)
        return; // inside text blanked already
    // On as many lines as it took.
    at->replacement = text + QByteArray(m_original.mid(start, end - start).count('\n'), '\n');
    at->blank = false;
}

void VrmlPrepared::blank(qsizetype start, qsizetype end)
{
    if (end <= start)
        return;
    // Edits inside the span go; the span is blanked as a whole.
    auto first =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    auto last = first;
    // Every edit starting inside [start, end) is taken out, even one that runs past end.
    while (last != m_edits.end() && last->start < end)
        ++last;
    first = m_edits.erase(first, last);
    // An edit that starts before the span and reaches into it swallows it.
    if (first != m_edits.begin() && std::prev(first)->end > start)
        return;
    m_edits.insert(first, Edit{start, end, QByteArray(), true});
}

QByteArray VrmlPrepared::textOf(qsizetype start, qsizetype end) const
{
    QByteArray out;
    qsizetype pos = start;
    auto it =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    for (; it != m_edits.end() && it->start < end; ++it) {
        out += QByteArrayView(m_original.constData() + pos, it->start - pos);
        if (it->blank) {
            // Each blanked byte becomes a space, or stays a newline, so lengths and line numbers
            // are kept.
            for (qsizetype i = it->start; i < it->end; ++i)
                out += m_original[i] == '\n' ? '\n' : ' ';
        } else {
            out += it->replacement;
        }
        pos = it->end;
    }
    out += QByteArrayView(m_original.constData() + pos, end - pos);
    return out;
}

QByteArray VrmlPrepared::text() const
{
    return textOf(0, m_original.size());
}

qsizetype VrmlPrepared::originalOffset(qsizetype offset) const
{
    qsizetype shift = 0; // text offset minus original offset so far
    for (const Edit &e : m_edits) {
        const qsizetype outStart = e.start + shift;
        if (offset < outStart)
            break;
        const qsizetype outLength = e.blank ? e.end - e.start : e.replacement.size();
        // For an edit at 10..20 replaced by "abc", text offsets 10 to 12 map to 10; text offset 15
        // lies past it with shift 3 - 10 = -7, giving original offset 22.
        if (offset < outStart + outLength)
            return e.start;
        shift += outLength - (e.end - e.start);
    }
    return offset - shift;
}

bool VrmlPrepared::cutAt(qsizetype offset, int *line)
{
    const qsizetype at = originalOffset(offset);
    const Span *best = nullptr;
    for (const Span &s : m_spans) {
        // The narrowest span holding the offset wins, both ends included: with spans 0..100 and
        // 20..40, offset 30 picks 20..40.
        if (s.start <= at && at <= s.end && (!best || s.end - s.start < best->end - best->start))
            best = &s;
    }
    if (!best)
        return false;
    *line = best->line;
    // Copied, because erase_if below may remove the element best points at.
    const Span cut = *best;
    blank(cut.start, cut.end);
    // What was cut cannot be cut again.
    std::erase_if(m_spans, [&](const Span &s) { return s.start >= cut.start && s.end <= cut.end; });
    return true;
}
