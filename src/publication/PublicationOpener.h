#pragma once

#include "Publication.h"

#include <QByteArray>
#include <QList>

#include <memory>

struct OpenedPublication {
    std::unique_ptr<Publication> publication; // null when it could not be opened
    PublicationProblem problem;
    QList<PublicationRoot> roots; // several start.sml below the top: the reader chooses
};

// Opens what the reader named, as bytes, never decoded: a publication folder or its start.sml. A folder
// without start.sml is opened all the same, with the problem saying so.
OpenedPublication openPublication(const QByteArray& argument);

// The publication at root, one of opened.roots, which opened gives up; what was opened when root is its top.
OpenedPublication openPublicationRoot(OpenedPublication opened, const PublicationRoot& root);
