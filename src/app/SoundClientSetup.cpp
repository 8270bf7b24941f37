#include "SoundClientSetup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

void keepSoundClientFromWriting()
{
    if (qEnvironmentVariableIsSet("PULSE_COOKIE"))
        return;
    const QString home = QDir::homePath();
    const QString config =
        qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME") ? home + u"/.config" : qEnvironmentVariable("XDG_CONFIG_HOME");
    // Where the library looks, read-only, before it makes one.
    for (const QString& cookie : QStringList{config + u"/pulse/cookie", home + u"/.pulse-cookie"}) {
        if (QFileInfo(cookie).isFile())
            return;
    }
    // Opened to read and write like any cookie file, but a device, not a file.
    qputenv("PULSE_COOKIE", "/dev/urandom");
}
