#pragma once

#include "Publication.h"

#include <QByteArray>

#include <functional>
#include <vector>

struct Platform;

// The pictures a screen step loads, read together: while one lives, picture loads are queued, and when it ends
// their files are read on a few threads at once and handed out in the order they were asked for, with the
// checker told in that order too. On a slow disc a step then waits about one read, not one per picture. Only
// for steps that do nothing else the checker hears of. UI thread; a batch inside a batch adds to the outer one.
class PictureBatch {
public:
    explicit PictureBatch(const Platform& platform);
    ~PictureBatch();
    PictureBatch(const PictureBatch&) = delete;
    PictureBatch& operator=(const PictureBatch&) = delete;

    // The batch gathering the platform's picture loads now, or null: load at once.
    static PictureBatch* gathering(const Platform& platform);
    void add(const Resource& resource, std::function<void(const QByteArray&)> handOut);

private:
    struct Load {
        Resource resource;
        std::function<void(const QByteArray&)> handOut;
    };
    const Platform& m_platform;
    std::vector<Load> m_loads;
    bool m_outer = false;
};
