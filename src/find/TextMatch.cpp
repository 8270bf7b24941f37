/*
 * Finds a query in page text by comparing folded UTF-16 units, while hits keep positions in the
 * unfolded text. foldQuery folds the query through the same table that the text is read through,
 * so both sides always agree. forEachHit looks for a unit whose fold starts like the query and
 * lets matchEnd confirm the rest; findHits and countHits share it, so they count alike. hitContext
 * then cuts the surroundings out of the original text.
 */
#include "TextMatch.h"

#include <algorithm>
#include <vector>

namespace {

// A character that folds away (a space, a line break).
constexpr quint32 Skipped = 0;
// A character that folds to more than one: offset << 8 | length in the expansions.
constexpr quint32 Expanded = 0x80000000u;

// The fold of every UTF-16 unit, worked out once: the NFKC form of the character, case folded, without spaces.
// Surrogates stand for themselves.
struct FoldTable {
    std::vector<quint32> entries = std::vector<quint32>(0x10000);
    std::vector<char16_t> expansions;

    FoldTable()
    {
        for (quint32 unit = 0; unit < 0x10000; ++unit) {
            const QChar ch{char16_t(unit)};
            if (ch.isSurrogate()) {
                entries[unit] = unit;
                continue;
            }
            if (unit == 0 || ch.isSpace()) {
                entries[unit] = Skipped;
                continue;
            }
            QString folded(ch);
            // A single character without a decomposition is already in NFKC form, so normalizing
            // it can be skipped.
            if (ch.decompositionTag() != QChar::NoDecomposition)
                folded = folded.normalized(QString::NormalizationForm_KC);
            folded = folded.toCaseFolded();
            // NFKC can bring in spaces of its own: U+00B4 becomes a space and a combining accent,
            // and only the accent is kept.
            folded.removeIf([](QChar c) { return c.isSpace() || c.isNull(); });
            if (folded.isEmpty()) {
                entries[unit] = Skipped;
            } else if (folded.size() == 1) {
                entries[unit] = folded.front().unicode();
            } else {
                // Two units stored at offset 5 give 0x80000502: the flag, 5 << 8, and the length 2
                // in the low byte.
                entries[unit] = Expanded | quint32(expansions.size()) << 8 | quint32(folded.size());
                for (QChar c : std::as_const(folded))
                    expansions.push_back(c.unicode());
            }
        }
    }
};

const FoldTable& foldTable()
{
    // Built on the first call; C++ makes other threads wait until it is complete.
    static const FoldTable table;
    return table;
}

// The folded units of one text unit.
struct Fold {
    const char16_t* units;
    qsizetype size;
};

// The result points either into the table or at single, so it may be used only as long as the
// caller's single lives and is not overwritten.
inline Fold foldOf(const FoldTable& table, QChar c, char16_t& single)
{
    const quint32 entry = table.entries[c.unicode()];
    if (entry & Expanded)
        return {table.expansions.data() + ((entry & ~Expanded) >> 8), qsizetype(entry & 0xFF)};
    single = char16_t(entry);
    return {&single, entry == Skipped ? 0 : 1};
}

// Where a match of query starting at text[start] ends, or -1. The start's first folded unit is known to match.
qsizetype matchEnd(const FoldTable& table, QStringView text, qsizetype start, QStringView query)
{
    // Counts the query units matched so far, across text units. Skipped units have a fold of size
    // 0 and are passed over: "ab" matches "a\nb" with end 3. The query must not be empty.
    qsizetype matched = 0;
    for (qsizetype at = start; at < text.size(); ++at) {
        char16_t single;
        const Fold fold = foldOf(table, text[at], single);
        for (qsizetype i = 0; i < fold.size; ++i) {
            if (fold.units[i] != query[matched].unicode())
                return -1;
            // A query may end inside a character that folds to several.
            if (++matched == query.size())
                return at + 1;
        }
    }
    return -1;
}

template <typename OnHit> void forEachHit(QStringView text, const FoldedQuery& query, OnHit onHit)
{
    if (!query.searchable || query.units.isEmpty())
        return;
    const FoldTable& table = foldTable();
    const QStringView units(query.units);
    const char16_t first = units.front().unicode();
    const quint32* entries = table.entries.data();
    for (qsizetype at = 0; at < text.size(); ++at) {
        const quint32 entry = entries[text[at].unicode()];
        // Comparing just the first folded unit rejects most positions cheaply. A hit can therefore
        // start only at the beginning of a character's fold: "i" is not found inside the ligature
        // "ﬁ", but "f" is.
        const char16_t head = (entry & Expanded) ? table.expansions[(entry & ~Expanded) >> 8] : char16_t(entry);
        if (entry == Skipped || head != first)
            continue;
        const qsizetype end = matchEnd(table, text, at, units);
        if (end < 0)
            continue;
        if (!onHit(TextHit{at, end}))
            return;
        // The loop's own increment then lands on end, which keeps hits from overlapping: "aa" in
        // "aaaa" gives 0 to 2 and 2 to 4.
        at = end - 1;
    }
}

// Digits and punctuation belong to the Common script, so they count as Latin here and a single
// digit is not searchable.
bool latinOnly(QStringView units)
{
    for (QChar c : units) {
        const QChar::Script script = c.script();
        if (script != QChar::Script_Latin && script != QChar::Script_Common && script != QChar::Script_Inherited)
            return false;
    }
    return true;
}

// Up to count characters of text going away from the hit, a run of spaces and line breaks as one space.
QString spacedRun(QStringView text, qsizetype from, qsizetype step, qsizetype count, bool& cut)
{
    QString run;
    bool lastSpace = false;
    qsizetype at = from;
    for (; at >= 0 && at < text.size() && run.size() < count; at += step) {
        const bool space = text[at].isSpace();
        if (space && lastSpace)
            continue;
        lastSpace = space;
        run.append(space ? QChar(u' ') : text[at]);
    }
    // Text is left over only if the loop stopped at count, not at either end of the text.
    cut = at >= 0 && at < text.size();
    // Going backwards collected the nearest character first.
    if (step < 0)
        std::reverse(run.begin(), run.end());
    return run;
}

} // namespace

FoldedQuery foldQuery(const QString& query)
{
    const FoldTable& table = foldTable();
    FoldedQuery folded;
    for (QChar c : query) {
        char16_t single;
        const Fold fold = foldOf(table, c, single);
        folded.units.append(QStringView(fold.units, fold.size));
    }
    folded.searchable = !folded.units.isEmpty() && (folded.units.size() >= 2 || !latinOnly(folded.units));
    return folded;
}

QList<TextHit> findHits(QStringView text, const FoldedQuery& query, qsizetype limit)
{
    QList<TextHit> hits;
    // The callback appends before it checks the limit, so a limit of 0 would otherwise still give
    // one hit.
    if (limit == 0)
        return hits;
    forEachHit(text, query, [&](TextHit hit) {
        hits.append(hit);
        return limit < 0 || hits.size() < limit;
    });
    return hits;
}

qsizetype countHits(QStringView text, const FoldedQuery& query)
{
    qsizetype count = 0;
    forEachHit(text, query, [&count](TextHit) {
        ++count;
        return true;
    });
    return count;
}

QString hitContext(QStringView text, TextHit hit)
{
    constexpr qsizetype Around = 40;
    constexpr qsizetype Before = 15;
    bool cutBefore = false;
    bool cutAfter = false;
    bool cutInside = false;
    const QString found = spacedRun(text.sliced(hit.start, hit.end - hit.start), 0, 1, Around, cutInside);
    const QString before = spacedRun(text, hit.start - 1, -1, Before, cutBefore);
    // The text after the hit gets what is left of 40, but at least 15: a hit of 3 characters
    // leaves 40 - 15 - 3 = 22, one of 30 still gets 15.
    const QString after =
        spacedRun(text, hit.end, 1, qMax<qsizetype>(Before, Around - Before - found.size()), cutAfter);
    return (cutBefore ? u"…" : u"") + before + u"【" + found + (cutInside ? u"…" : u"") + u"】" + after +
           (cutAfter ? u"…" : u"");
}
