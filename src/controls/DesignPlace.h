#pragma once

#include <QRect>
#include <QString>

#include <array>

class QSize;
class QWidget;

// A control's place as the program set it, in design pixels. A publication may give any whole number, and the
// formulas that read a place back (the sliders, the music's start) work with it as given; Qt can only hold
// widgets within narrower bounds, so the widget itself stands at the place brought within them.
struct DesignPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    QRect rect() const { return QRect(left, top, width, height); }
};

// The attributes of a start.sml element that place its control, in the order the screens read them: "左",
// "顶", "宽", "高", for left, top, width and height.
const std::array<QString, 4>& placeAttributes();

// Whether a click can land on a control at place in an area of that size (its window's): it has some size, and
// some of it lies inside. Numbers as given, so that a place read from start.sml is judged as the shown control.
bool placeShowsIn(const DesignPlace& place, const QSize& area);

// The place last set with setDesignPlace, or the widget's geometry where it was moved by other means since.
DesignPlace designPlace(const QWidget* control);
void setDesignPlace(QWidget* control, const DesignPlace& place);
// Sets only the left, keeping the rest of the place.
void setDesignLeft(QWidget* control, int left);
