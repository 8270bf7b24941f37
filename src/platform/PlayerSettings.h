#pragma once

#include <QString>

// The player's own settings, from an optional player.ini beside the program. Never shown or logged.
struct PlayerSettings {
    QString pageTextPassword = QStringLiteral("kpdwmv80694153");
    QString supportContact = QStringLiteral("123456789");
    QString serviceLink = QStringLiteral("https://example.com/service");
    QString popupLink = QStringLiteral("https://example.com/");

    // Reads the file if it exists; keys that are missing keep their defaults. Never writes.
    static PlayerSettings load(const QString& iniPath);
};
