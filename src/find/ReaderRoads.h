#pragma once

#include "DesignPlace.h"
#include "ProjectDocument.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// Entries of a menu and columns of a page, as the screens lay them out.
inline constexpr int MenuEntryCount = 10;
inline constexpr int PageColumnCount = 4;

// The menus' and pages' windows, and where their entries and columns stand until start.sml places them.
inline constexpr QSize ScreenArea(800, 600);
DesignPlace mainEntryDesign(int number);
DesignPlace subEntryDesign(int number);
DesignPlace columnDesign(int number);

// The place the screens give the control of element: each of its "左", "顶", "宽" and "高" attributes, where
// it has it, over design.
DesignPlace placeOf(const ProjectDocument& document, const QString& element, DesignPlace design);

// How many entries a menu shows for its count text: 1 ... MenuEntryCount; any other text leaves the design's
// (none shown).
std::optional<int> menuEntriesShown(const QString& countText);
// How many column buttons a page shows for its 栏目数量 text: "2" ... "4" that many, "1" none; any other text
// leaves the design's (none shown). Column 1 shows as the page opens either way.
std::optional<int> columnButtonsShown(const QString& countText);

// What a reader hears an untitled menu entry or column called: "目录 n", "栏目 n".
QString menuEntryName(int number);
QString columnName(int number);

// One column of one page a reader can bring on screen.
struct PageRoad {
    int main = 0;
    int sub = 0;
    int column = 0;
    QString mainTitle;   // the main entry's text in start.sml, else "目录 n"
    QString columnTitle; // the column's text in start.sml, else "栏目 n"

    // "03-02-1", as the page's files are named.
    QString code() const;
    // "\cug\03-02-1.cug".
    QString pageFile() const;
    // Where it is, by the names a reader sees: "第一章 › 2 › 原文".
    QString placeName() const;
};

// Every column of every page a reader can reach, in menu order: the shown main entries (or main entry 1 without
// a main menu), the shown entries of each one's sub-menu, the column that shows as a page opens and the other
// shown columns; an entry or column button no click can land on (of no size, or outside the window) leads
// nowhere. None without content pages. Reads the document without reporting anything.
QList<PageRoad> readerRoads(const ProjectDocument& document);
