/*
 * Puts the state shared by the screens back to its defaults.
 */
#include "AppState.h"

void AppState::release()
{
    projectFilePath.clear();
    document.release();
    *this = AppState();
}
