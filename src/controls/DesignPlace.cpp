/*
 * Keeps a control's place as given beside the widget's real geometry, which is held within bounds.
 * Setting stores the raw numbers in a dynamic property and gives the widget the bounded ones.
 * Reading returns the property only while bounding it again still yields the widget's geometry.
 */
#include "DesignPlace.h"

#include <QRect>
#include <QVariant>
#include <QWidget>

Q_DECLARE_METATYPE(DesignPlace)

namespace {

const char* const PlaceProperty = "designPlace";

// Qt holds widget sizes within these bounds anyway; keeping positions in range too spares the window
// system coordinates it cannot draw.
constexpr int MaxCoordinate = 1 << 20;

QRect shownGeometry(const DesignPlace& place)
{
    return QRect(qBound(-MaxCoordinate, place.left, MaxCoordinate), qBound(-MaxCoordinate, place.top, MaxCoordinate),
                 qBound(0, place.width, MaxCoordinate), qBound(0, place.height, MaxCoordinate));
}

} // namespace

const std::array<QString, 4>& placeAttributes()
{
    static const std::array<QString, 4> names{QStringLiteral("左"), QStringLiteral("顶"), QStringLiteral("宽"),
                                              QStringLiteral("高")};
    return names;
}

bool placeShowsIn(const DesignPlace& place, const QSize& area)
{
    // Left 700 with width 2147483647 would overflow int, so the sums are 64-bit. Left -50 with
    // width 50 ends at 0 and does not show.
    return place.width > 0 && place.height > 0 && place.left < area.width() && place.top < area.height() &&
           qint64(place.left) + place.width > 0 && qint64(place.top) + place.height > 0;
}

DesignPlace designPlace(const QWidget* control)
{
    const QVariant stored = control->property(PlaceProperty);
    if (stored.canConvert<DesignPlace>()) {
        const auto place = stored.value<DesignPlace>();
        // A left of 2000000 stands at 1048576 on the widget, yet 2000000 is returned.
        if (shownGeometry(place) == control->geometry())
            return place;
    }
    const QRect geometry = control->geometry();
    return {geometry.x(), geometry.y(), geometry.width(), geometry.height()};
}

void setDesignPlace(QWidget* control, const DesignPlace& place)
{
    control->setProperty(PlaceProperty, QVariant::fromValue(place));
    control->setGeometry(shownGeometry(place));
}

void setDesignLeft(QWidget* control, int left)
{
    // Read through designPlace, so an out-of-range top or width is kept unbounded.
    DesignPlace place = designPlace(control);
    place.left = left;
    setDesignPlace(control, place);
}
