#pragma once

#include "Publication.h"

// Where the publications in what was opened start: its top when start.sml is there; otherwise every folder
// up to MaxDepth folders down holding one (not those below it), breadth first. Links are not followed on the
// way down, and a folder reached again by another path is not searched again. A root's title is its own, or its
// folder's name. cutShort, when given, tells whether folders were left unsearched (past MaxEntriesPerFolder or
// MaxFoldersSearched).
QList<PublicationRoot> findPublicationRoots(const Publication& publication, bool* cutShort = nullptr);

namespace PublicationSearch {
constexpr int MaxDepth = 3;
// Entries looked at per folder: a disc holds a few dozen; a damaged listing could claim millions.
constexpr qsizetype MaxEntriesPerFolder = 4096;
// Folders listed in all: a disc holds a few dozen; a damaged image could make millions of paths.
constexpr int MaxFoldersSearched = 4096;
} // namespace PublicationSearch
