/*
 * Works out which columns of which pages a reader can bring on screen, from the counts, places and
 * titles in the project document. readerRoads first gathers the main entries and the columns, then
 * joins them through the sub-entries of each main entry. An entry counts when its number is within
 * the count shown and its place, the design overlaid with the document's attributes, still shows
 * in the window.
 */
#include "ReaderRoads.h"

#include "TextNumber.h"

namespace {

QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QString titleOr(const ProjectDocument& document, const QString& path, const QString& untitled)
{
    const QString text = document.peek(path, {}).value_or(QString()).trimmed();
    return text.isEmpty() ? untitled : text;
}

// A button the screens show for the document can also be pressed there.
bool pressable(const ProjectDocument& document, const QString& element, const DesignPlace& design)
{
    return placeShowsIn(placeOf(document, element, design), ScreenArea);
}

} // namespace

// Numbers outside 1 ... MenuEntryCount are clamped, so the table is never read out of bounds: 0
// gives the place of entry 1.
DesignPlace mainEntryDesign(int number)
{
    // Design tops step by 51 pixels, with 56 before the tenth.
    static constexpr int Tops[MenuEntryCount] = {64, 115, 166, 217, 268, 319, 370, 421, 472, 528};
    return {64, Tops[qBound(1, number, MenuEntryCount) - 1], 300, 40};
}

// Rows follow each other without a gap, each 45 high: entry 3 starts at 85 + 45 * 2 = 175.
DesignPlace subEntryDesign(int number)
{
    return {46, 85 + 45 * (number - 1), 554, 45};
}

DesignPlace columnDesign(int number)
{
    return {692, 80 + 60 * (number - 1), 104, 40};
}

DesignPlace placeOf(const ProjectDocument& document, const QString& element, DesignPlace design)
{
    const std::array<QString, 4>& names = placeAttributes();
    // These point into the by-value parameter, so a missing attribute leaves the design's number
    // as it was. Their order must match that of placeAttributes().
    int* const fields[4] = {&design.left, &design.top, &design.width, &design.height};
    for (int i = 0; i < 4; ++i) {
        if (const std::optional<QString> text = document.peek(element, names[i]))
            *fields[i] = textToInt(*text);
    }
    return design;
}

std::optional<int> menuEntriesShown(const QString& countText)
{
    const int count = textToInt(countText);
    if (count >= 1 && count <= MenuEntryCount)
        return count;
    return std::nullopt;
}

std::optional<int> columnButtonsShown(const QString& countText)
{
    if (countText == u"1")
        return 0;
    // Compared as exact text, so "02" or " 2" is not a count here.
    if (countText == u"2" || countText == u"3" || countText == u"4")
        return countText.toInt();
    return std::nullopt;
}

QString menuEntryName(int number)
{
    return u"目录 " + QString::number(number);
}

QString columnName(int number)
{
    return u"栏目 " + QString::number(number);
}

QString PageRoad::code() const
{
    // Only main and sub are padded: main 10, sub 2, column 1 gives "10-02-1".
    return twoDigits(main) + u'-' + twoDigits(sub) + u'-' + QString::number(column);
}

QString PageRoad::pageFile() const
{
    return u"\\cug\\" + code() + u".cug";
}

QString PageRoad::placeName() const
{
    return mainTitle + u" › " + QString::number(sub) + u" › " + columnTitle;
}

QList<PageRoad> readerRoads(const ProjectDocument& document)
{
    const auto text = [&document](const QString& path) { return document.peek(path, {}).value_or(QString()); };
    QList<int> mains;
    if (text(QStringLiteral("@1/@2/主目录/使用主目录")) == u"1") {
        // The main menu lays its entries out only once it has read 作品目录.
        const bool laidOut = document.peek(QStringLiteral("@1/@2/片头/作品目录"), {}).has_value();
        // With a main menu that is not laid out the count is 0: mains stays empty and there are no
        // roads, with no fallback to entry 1.
        const int count = laidOut ? menuEntriesShown(text(QStringLiteral("@1/@2/主目录/主目录数量"))).value_or(0) : 0;
        for (int n = 1; n <= count; ++n) {
            if (pressable(document, u"@1/@2/主目录/主目录" + QString::number(n), mainEntryDesign(n)))
                mains.append(n);
        }
    } else {
        mains.append(1);
    }
    if (text(QStringLiteral("@1/@2/内容页/使用内容页")) != u"1")
        return {};
    QList<int> columns{1}; // shows as the page opens
    // The columns are worked out once and shared by all pages. A count of "3" tries 2 and 3; no
    // count, or "1", leaves just column 1.
    for (int n = 2; n <= columnButtonsShown(text(QStringLiteral("@1/@2/@4/栏目数量"))).value_or(0); ++n) {
        if (pressable(document, u"@1/@2/内容页/栏目" + QString::number(n), columnDesign(n)))
            columns.append(n);
    }

    QList<PageRoad> roads;
    for (int main : std::as_const(mains)) {
        const QString mainTitle =
            titleOr(document, u"@1/@2/主目录/主目录" + QString::number(main), menuEntryName(main));
        // The count is kept per main entry, in an attribute with a two-digit number: 主目录03 for
        // main entry 3.
        const std::optional<QString> subCount =
            document.peek(QStringLiteral("@1/@2/子目录/子目录数量"), u"主目录" + twoDigits(main));
        const int subs = menuEntriesShown(subCount.value_or(QString())).value_or(0);
        for (int sub = 1; sub <= subs; ++sub) {
            if (!pressable(document, u"@1/@2/子目录/子目录" + QString::number(sub), subEntryDesign(sub)))
                continue;
            for (const int column : std::as_const(columns)) {
                roads.append({main, sub, column, mainTitle,
                              titleOr(document, u"@1/@2/内容页/栏目" + QString::number(column), columnName(column))});
            }
        }
    }
    return roads;
}
