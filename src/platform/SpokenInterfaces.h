#pragma once

// Gives the program's own controls and windows the names and roles a screen reader speaks. Installing it
// starts nothing: the screen-reader bridge comes up only when a shown window first tells it something.
void installSpokenInterfaces();
