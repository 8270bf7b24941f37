#pragma once

// Asks the reader for a publication folder and starts the program anew on it, so that the new process sets
// up graphics for that publication before its application object exists. Returns only when nothing was
// chosen (0) or the program could not be started again (1).
int choosePublicationAndReopen(int argc, char* argv[]);
