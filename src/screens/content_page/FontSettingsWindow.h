#pragma once

#include <QWidget>

// A small form of labels, edit boxes and two buttons. Nothing fills or reads it: the page's text style
// comes from start.sml alone.
class FontSettingsWindow : public QWidget {
    Q_OBJECT
public:
    FontSettingsWindow();

    // Shows a new one without owner; it deletes itself when closed.
    static FontSettingsWindow* load();
};
