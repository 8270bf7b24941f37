#pragma once

#include <QCommandLineOption>

#include <optional>

class QCommandLineParser;
struct PlayerSettings;

// What a tool that walks the player's screens does before its QApplication: the allocator set as the player
// sets it, the offscreen platform whatever the environment says, and Qt's remarks about that kept from authors.
void prepareOffscreenWalk();

// The player's settings a tool takes from --password or --ini.
class SettingsOptions {
public:
    explicit SettingsOptions(QCommandLineParser& parser);

    // Empty, with problem set, when both are given or the ini file cannot be read.
    std::optional<PlayerSettings> read(const QCommandLineParser& parser, QString& problem) const;

private:
    QCommandLineOption m_password;
    QCommandLineOption m_ini;
};
