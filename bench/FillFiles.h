#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>

// 640 MB of files no screen names, in folders beside a publication, as on a full disc: 10 folders of 20
// "tracks" of random bytes, the same on every run.
namespace fill {
constexpr int Folders = 10;
constexpr int FilesPerFolder = 20;
constexpr qint64 FileBytes = 3200 * 1024;

inline bool addFiles(const QString& tree)
{
    QRandomGenerator random(650);
    QByteArray bytes(FileBytes, Qt::Uninitialized);
    for (int folder = 0; folder < Folders; ++folder) {
        const QString path = tree + QStringLiteral("/fill%1").arg(folder);
        QDir().mkpath(path);
        for (int file = 0; file < FilesPerFolder; ++file) {
            random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            QFile out(path + QStringLiteral("/track%1.mp3").arg(file));
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return false;
        }
    }
    return true;
}

// Runs a tool in folder; true when it ended with code 0.
inline bool runTool(const QString& folder, const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    return tool.waitForFinished(-1) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The tree as readers get it: a Joliet and Rock Ridge disc image, and a zip that stores what is compressed.
inline bool makeIsoAndZip(const QString& tree, const QString& iso, const QString& zip)
{
    return runTool(tree, QStringLiteral("genisoimage"),
                   {QStringLiteral("-quiet"), QStringLiteral("-J"), QStringLiteral("-R"),
                    QStringLiteral("-input-charset"), QStringLiteral("utf-8"), QStringLiteral("-o"), iso,
                    QStringLiteral(".")}) &&
           runTool(tree, QStringLiteral("zip"),
                   {QStringLiteral("-qr"), QStringLiteral("-n"), QStringLiteral(".mp3:.avi:.jpg"), zip,
                    QStringLiteral(".")});
}
} // namespace fill
