#pragma once

#include "Publication.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Which stored name of a folder one part of a publication path means.
struct NameMatch {
    qsizetype index = -1; // in the listing; -1 when none
    ResourceMatch match = ResourceMatch::Missing;
};

// The stored name that is part's UTF-8 bytes; then one equal to part ignoring case (publications copied from
// Windows media); then part's GBK bytes with ASCII case ignored (copied from old discs or unpacked without
// re-encoding). The first that fits wins; a listing is scanned once per rule.
NameMatch matchName(const QList<QByteArray>& storedNames, const QString& part);

// Part's GBK bytes, or nothing when they add no way to match (plain ASCII, or not encodable).
QByteArray gbkBytesOf(const QString& part);
