#pragma once

#include "PublicationOpener.h"

#include <QString>

#include <optional>

class MessageService;

// Standard error's line on a publication that cannot be read as asked ("folio: cannot open ..."); nothing when it
// opened well.
void reportPublicationProblem(const OpenedPublication& opened);

// True when the reader named something that is no publication at all (a damaged or encrypted image, one without
// a start.sml, a file of another kind): the program says why and ends with code 2. A missing folder or one
// without start.sml is not: the start sequence's fatal message covers it, as for any unreadable start.sml.
bool endsAtOnce(const OpenedPublication& opened);

// Shows why the publication cannot be opened and gives the exit code.
int refusePublication(const OpenedPublication& opened, MessageService& messages);

// Where an image holds several publications, the one the reader picks from a list; nothing when the reader
// closed the list without a choice. Otherwise what was opened.
std::optional<OpenedPublication> chooseRoot(OpenedPublication opened);
