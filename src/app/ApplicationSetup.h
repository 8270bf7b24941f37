#pragma once

// What the program sets on the application once it exists: its name, that only the outro ends it (no
// quitting when the last window closes: a closing message or the hidden start window must not end a
// reading), the Song face under its Windows name, the names and roles a screen reader speaks, and Qt's own
// Chinese texts for its standard buttons.
void prepareApplication();
