#pragma once

#include "Publication.h"

#include <QList>

// Runs before the application object exists. Only a publication that can show an animation gets the shared
// OpenGL context the browser box module needs: creating it at start loads the whole GL driver (~100 ms and
// ~60 MB) even when no animation ever shows. Where an image holds several publications (roots) the reader has not
// chosen yet, any of them that animates gets it.
void prepareGraphics(const Publication* publication, const QList<PublicationRoot>& roots = {});

// True when the start.sml in folder (the top when empty) asks for an animated intro or outro (type "2"); false
// when it cannot be read.
bool publicationCanAnimate(const Publication* publication, const QString& folder = {});
