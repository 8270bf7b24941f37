#pragma once

#include <QString>

class BrowserBox;

// Shows a file inside a browser box. Loaded only when an animation is to be shown.
class BrowserEngine {
public:
    virtual ~BrowserEngine() = default;
    // Fills box with a view of the file; clicks on the view reach box->leftPressed.
    virtual void navigate(BrowserBox* box, const QString& path) = 0;
};
