#pragma once

#include <QByteArray>
#include <QString>

class BrowserBox;

// What a browser box shows: a file's name as the publication names it ("swf/片头动画.swf") and its bytes, read
// by the caller. The browser never opens the file itself, so a movie needs no place on disk.
struct BrowserMovie {
    QString name;
    QByteArray bytes; // empty: nothing to show, as for a missing file
};

// Shows a file inside a browser box. Loaded only when an animation is to be shown.
class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    // Fills box with a view of the movie; clicks on the view reach box->leftPressed.
    virtual void navigate(BrowserBox* box, const BrowserMovie& movie) = 0;
};
