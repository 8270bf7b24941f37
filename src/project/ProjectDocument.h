#pragma once

#include "XmlDocument.h"

// The parsed start.sml, one per process, queried read-only by every screen.
using ProjectDocument = XmlDocument;
