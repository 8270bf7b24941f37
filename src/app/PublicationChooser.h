#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class MessageService;
class QUrl;

// Asks the reader for a publication (a folder's start.sml, a disc image or an archive) and starts the program anew
// on it, so that the new process sets up graphics for that publication before its application object exists.
// Returns only when nothing was chosen (0) or the program could not be started again (1).
int choosePublicationAndReopen(int argc, char* argv[]);

// Asks with ask until it gives something that holds a publication, or nothing (the reader cancelled). Anything
// else gets a message saying what it lacks, and the question comes again. Paths are bytes, never decoded.
QByteArray choosePublication(const std::function<QByteArray()>& ask, MessageService& messages);

// The file a dialog's URL names, as bytes on disk. A name that is not valid UTF-8 may reach the URL
// percent-encoded as it is, or decoded with replacement characters: such a part is found again among its folder's
// names, and only when one name alone decodes to it.
QByteArray chosenPath(const QUrl& url);
