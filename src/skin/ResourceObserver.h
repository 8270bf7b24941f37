#pragma once

#include "PageText.h"
#include "Publication.h"

#include <QString>

class PictureSlot;
class QWidget;

// Told of every resource the screens look up and read, for the publication checker. The player has none, so
// it pays nothing for the hook.
class ResourceObserver {
public:
    virtual ~ResourceObserver() = default;
    // What the publication found for a name a screen asked for ("\jpg\退出按钮-1.jpg").
    virtual void resourceResolved(const Resource& resource) = 0;
    // A picture resource was given to target, a control or a window, which decoded it into picture.
    virtual void pictureLoaded(QWidget* target, const Resource& resource, const PictureSlot& picture) = 0;
    // A page text resource was read; text is what the page shows.
    virtual void pageRead(const Resource& resource, PageFileStatus status, const QString& text) = 0;
};
