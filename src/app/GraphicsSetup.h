#pragma once

class Publication;

// Runs before the application object exists. Only a publication that can show an animation gets the shared
// OpenGL context the browser box module needs: creating it at start loads the whole GL driver (~100 ms and
// ~60 MB) even when no animation ever shows.
void prepareGraphics(const Publication* publication);

// True when start.sml asks for an animated intro or outro (type "2"); false when it cannot be read.
bool publicationCanAnimate(const Publication* publication);
