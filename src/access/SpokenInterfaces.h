#pragma once

// Gives the program's own controls and windows the names and roles a screen reader speaks, and has the active
// window's arrival told again to a screen reader that came up after it. Installing it starts nothing: the
// screen-reader bridge comes up only when a shown window first tells it something.
void installSpokenInterfaces();
