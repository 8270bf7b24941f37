/*
 * Readies a tool to run the player's screens without a display and turns its settings options into
 * PlayerSettings. A SettingsOptions has to be built before the parser parses, since its
 * constructor registers the options that read looks up afterwards.
 */
#include "ToolStart.h"

#include "AllocatorSetup.h"
#include "PlayerSettings.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

void prepareOffscreenWalk()
{
    fixAllocatorThresholds();
    // Qt picks its platform while the QApplication is constructed, so setting this later would
    // have no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
}

SettingsOptions::SettingsOptions(QCommandLineParser& parser)
    : m_password(u"password"_qs, u"The page-text password."_qs, u"password"_qs),
      m_ini(u"ini"_qs, u"A player.ini to take the player's settings from."_qs, u"file"_qs)
{
    parser.addOption(m_password);
    parser.addOption(m_ini);
}

std::optional<PlayerSettings> SettingsOptions::read(const QCommandLineParser& parser, QString& problem) const
{
    if (parser.isSet(m_password) && parser.isSet(m_ini)) {
        problem = u"give either --password or --ini, not both"_qs;
        return std::nullopt;
    }
    // With neither option given the defaults go back, which counts as success.
    PlayerSettings settings;
    if (parser.isSet(m_password)) {
        settings.pageTextPassword = parser.value(m_password);
    } else if (parser.isSet(m_ini)) {
        const QString ini = parser.value(m_ini);
        if (!QFileInfo(ini).isFile()) {
            problem = u"cannot read %1: no such file"_qs.arg(ini);
            return std::nullopt;
        }
        settings = PlayerSettings::load(ini);
    }
    return settings;
}
