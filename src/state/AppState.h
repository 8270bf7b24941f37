#pragma once

#include "ProjectDocument.h"

#include <QString>

// The process-wide values through which the screens talk to each other. Texts read from start.sml are
// kept as read; their users convert them. A failed query leaves a value as it was.
struct AppState {
    QString projectFilePath;
    ProjectDocument document;

    QString bodyFontSize;
    QString bodyTextColor;
    QString bodyBackColor;
    QString introType;
    bool introRunsProgram = false;
    QString useMainMenu;
    QString mainMenuCount;

    QString currentMainNo; // "01" ... "10"
    QString currentSubNo;  // "01" ... "10"
    QString useContentPage;
    QString runExtension;
    QString currentColumnNo;  // "1" ... "4"
    QString currentMusicFile; // publication path text, "mp3/01-01-1.mp3"

    // Slider geometry, as read from start.sml.
    QString progressTrackLeft;
    QString progressTrackWidth;
    QString progressKnobWidth;
    QString volumeTrackLeft;
    QString volumeTrackWidth;
    QString volumeKnobWidth;

    // One drag flag for both knobs.
    bool sliderDragging = false;
    int dragStartX = 0;

    // The reader's zoom of page texts in percent, kept from page to page for the run; never saved.
    int pageTextZoom = 100;

    QString introShowKind;
    QString introShowSeconds;
    QString introShowScreen;
    // The outro has been loaded: the run ends through it, and no exit loads another.
    bool outroLoaded = false;
    QString outroLinkUse;
    QString outroLinkAddress;
    QString outroKind;
    QString outroSeconds;
    QString outroScreen;

    // The end-of-program routine: the path, then the document, then every other text.
    void release();
};
