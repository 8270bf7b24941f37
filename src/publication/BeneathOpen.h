#pragma once

#include <QByteArray>

// Opens path ('/'-separated bytes, relative; empty for root itself) below the folder open at root, never
// leaving it: a symbolic link that stays inside is followed, one that leads out, an absolute name or ".."
// above root fails with EXDEV. A descriptor, or -1 and errno.
int openBeneath(int root, const QByteArray& path, int flags);

// The same for kernels without openat2: every symbolic link on the way is refused (ELOOP), so nothing outside
// is reached, at the cost of links that would have stayed inside.
int openBeneathWithoutLinks(int root, const QByteArray& path, int flags);
