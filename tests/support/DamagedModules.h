#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>

// A built module put into a folder of its own with the build's record beside it, whole or damaged the ways a
// disk, a copy or a hand damages one. The kinds, with the words the loader's reason holds for each:
inline const QList<std::pair<QString, QString>> DamagedModuleKinds{
    {u"half length"_qs, u"is damaged: \\d+ bytes where the build made \\d+"_qs},
    {u"4 KB"_qs, u"is damaged: 4096 bytes where the build made \\d+"_qs},
    {u"empty"_qs, u"is damaged: 0 bytes where the build made \\d+"_qs},
    {u"one byte changed"_qs, u"is damaged or not the build's"_qs},
    {u"foreign ELF"_qs, u"is damaged"_qs},
    {u"FIFO"_qs, u"is not a regular file"_qs},
    {u"missing"_qs, u"does not exist"_qs},
    {u"no record"_qs, u"cannot be checked: its record .* does not exist"_qs},
    {u"record a FIFO"_qs, u"cannot be checked: its record .* is not a regular file"_qs},
};

// Puts the module built at builtModule into folder as kind ("good" or one of DamagedModuleKinds).
inline bool placeModule(const QString& builtModule, const QString& folder, const QString& kind)
{
    const QString module = folder + u'/' + QFileInfo(builtModule).fileName();
    const QString record = module + u".sum";
    const auto fifo = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    if (kind == u"record a FIFO")
        return QFile::copy(builtModule, module) && fifo(record);
    if (kind != u"no record" && !QFile::copy(builtModule + u".sum", record))
        return false;
    if (kind == u"missing")
        return true;
    if (kind == u"FIFO")
        return fifo(module);
    // Any shared object or program that is not the module: here the test program itself.
    const QString source = kind == u"foreign ELF" ? QCoreApplication::applicationFilePath() : builtModule;
    if (!QFile::copy(source, module))
        return false;
    QFile file(module);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    if (kind == u"half length")
        return file.resize(size / 2);
    if (kind == u"4 KB")
        return file.resize(4096);
    if (kind == u"empty")
        return file.resize(0);
    if (kind == u"one byte changed") {
        char byte = 0;
        return file.seek(size / 2) && file.getChar(&byte) && file.seek(size / 2) && file.putChar(char(byte ^ 0x20));
    }
    return true;
}
