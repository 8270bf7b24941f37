#pragma once

#include <QString>

#include <functional>

class MessageService;

// Asks the reader for a publication folder and starts the program anew on it, so that the new process sets
// up graphics for that publication before its application object exists. Returns only when nothing was
// chosen (0) or the program could not be started again (1).
int choosePublicationAndReopen(int argc, char* argv[]);

// Asks with ask until it gives a folder that holds a publication, or nothing (the reader cancelled). A folder
// without one gets a message saying what it lacks, and the question comes again.
QString choosePublicationFolder(const std::function<QString()>& ask, MessageService& messages);
