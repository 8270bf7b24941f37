#pragma once

#include <QList>

class QWidget;

// The buttons of a window that Tab reaches: those a click could reach that take the focus by Tab, in reading order.
// Reading order is top to bottom by rows, left to right within a row; a button joins the row of the one
// before it when its middle lies within that button's height, so buttons placed a few pixels apart on one
// line read as one row.
QList<QWidget*> tabStopsInReadingOrder(const QWidget* window);
