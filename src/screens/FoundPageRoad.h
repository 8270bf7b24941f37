#pragma once

#include "PageIndex.h"

#include <QObject>

class ContentWindow;
class DesignWindow;
struct ScreenContext;

// The road from the screen on show to a hit's page and column, by the clicks a reader would make there: back
// from a page, back from another entry's sub-menu, the main entry, the sub entry, the column. Each screen has
// its first activation before the next click, so state, codes, music and the return button are just as after
// the reader's own clicks. At the end the hit is selected in the page text and scrolled into view.
class FoundPageRoad : public QObject {
    Q_OBJECT
public:
    static void take(ScreenContext& context, const PageHit& hit, const QString& query);

private:
    FoundPageRoad(ScreenContext& context, PageHit hit, QString query);

    void step();
    // Takes the next step once arriving has had its first activation; ends the road when nothing arrives.
    void after(DesignWindow* arriving);
    void showHit(ContentWindow* page);
    void finish();

    ScreenContext& m_context;
    PageHit m_hit;
    QString m_query;
    int m_steps = 0;
    QMetaObject::Connection m_arrival;
    QMetaObject::Connection m_leaving;
};
