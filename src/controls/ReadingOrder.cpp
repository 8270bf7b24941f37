/*
 * Finds the buttons of a window that Tab should stop at, sorts them by top edge and then by left
 * edge, and regroups the sorted list into rows read from left to right.
 */
#include "ReadingOrder.h"

#include "ClickReach.h"

#include <QAbstractButton>

#include <algorithm>

QList<QWidget*> tabStopsInReadingOrder(const QWidget* window)
{
    QList<QWidget*> stops;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        // Tab stops only where a click could land: a key would press the stop.
        if (button->window() == window && clickCanReach(button) &&
            (button->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            stops.append(button);
    }
    auto place = [window](const QWidget* widget) { return QRect(widget->mapTo(window, QPoint()), widget->size()); };
    std::stable_sort(stops.begin(), stops.end(), [&](const QWidget* a, const QWidget* b) {
        const QRect pa = place(a);
        const QRect pb = place(b);
        return pa.top() != pb.top() ? pa.top() < pb.top() : pa.left() < pb.left();
    });

    QList<QWidget*> ordered;
    qsizetype rowStart = 0;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (i > 0) {
            const QRect previous = place(stops[i - 1]);
            const QRect current = place(stops[i]);
            // Compared with the button sorted just before, not with the row's first. After one at
            // top 100 and 20 high (bottom 119), another that high at top 108 has its middle at 117
            // and joins the row; at top 112 it is 121 and starts a new one.
            if (current.center().y() > previous.bottom()) {
                rowStart = ordered.size();
            }
        }
        // Within the row, left to right.
        auto at = ordered.begin() + rowStart;
        const int left = place(stops[i]).left();
        while (at != ordered.end() && place(*at).left() <= left)
            ++at;
        ordered.insert(at, stops[i]);
    }
    return ordered;
}
