#pragma once

#include "Files.h"
#include "PageText.h"

#include <QString>

class PictureSlot;
class QWidget;

// Told of every resource the screens look up and read, for the publication checker. The player has none, so
// it pays nothing for the hook.
class ResourceObserver {
public:
    virtual ~ResourceObserver() = default;
    // relative as the screen asked for it ("\jpg\退出按钮-1.jpg"), the path it got, and how the name matched.
    virtual void resourceResolved(const QString& relative, const QString& path, ResourceMatch match) = 0;
    // A picture file was given to target, a control or a window, which decoded it into picture.
    virtual void pictureLoaded(QWidget* target, const QString& path, const PictureSlot& picture) = 0;
    // A page text file was read; text is what the page shows.
    virtual void pageRead(const QString& path, PageFileStatus status, const QString& text) = 0;
};
