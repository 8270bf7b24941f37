/*
 * Starts from the built-in defaults and lets the ini file override them key by key, each default
 * serving as the fallback for its own key.
 */
#include "PlayerSettings.h"

#include <QFileInfo>
#include <QSettings>

PlayerSettings PlayerSettings::load(const QString& iniPath)
{
    PlayerSettings settings;
    // A missing file or a directory leaves the defaults untouched.
    if (!QFileInfo(iniPath).isFile())
        return settings;
    const QSettings ini(iniPath, QSettings::IniFormat);
    settings.pageTextPassword = ini.value(QStringLiteral("PageTextPassword"), settings.pageTextPassword).toString();
    settings.supportContact = ini.value(QStringLiteral("SupportContact"), settings.supportContact).toString();
    settings.serviceLink = ini.value(QStringLiteral("ServiceLink"), settings.serviceLink).toString();
    settings.popupLink = ini.value(QStringLiteral("PopupLink"), settings.popupLink).toString();
    return settings;
}
