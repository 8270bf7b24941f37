#include "ModuleDirectory.h"

#include "Files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <dlfcn.h>

namespace {

struct ModuleRecord {
    qint64 size = -1;
    QByteArray sha256; // hexadecimal
};

// "size <bytes>" and "sha256 <hex>" lines, as cmake/RecordModule.cmake writes them.
ModuleRecord readRecord(const QString& path, QString& problem)
{
    RegularFile file(path);
    if (!file.isOpen()) {
        problem = u"its record "_qs + path + u' ' + file.problem();
        return {};
    }
    static const QRegularExpression form(u"^size (\\d{1,15})\\nsha256 ([0-9a-f]{64})\\n?$"_qs);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(file.read(256)));
    if (!match.hasMatch()) {
        problem = u"its record "_qs + path + u" is unreadable"_qs;
        return {};
    }
    return {match.captured(1).toLongLong(), match.captured(2).toLatin1()};
}

// Why the file opened at path is not the module of the record; empty when it is.
QString checkOpened(RegularFile& module, const QString& path)
{
    if (!module.isOpen())
        return path + u' ' + module.problem();
    QString problem;
    const ModuleRecord record = readRecord(moduleRecordFile(path), problem);
    if (!problem.isEmpty())
        return path + u" cannot be checked: " + problem;
    if (module.size() != record.size)
        return u"%1 is damaged: %2 bytes where the build made %3"_qs.arg(path).arg(module.size()).arg(record.size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 hashed = 0;
    // One byte past the record's size tells a file that grew while it was read.
    while (hashed <= record.size) {
        const QByteArray chunk = module.read(qMin<qint64>(256 * 1024, record.size + 1 - hashed));
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
        hashed += chunk.size();
    }
    if (hashed != record.size || hash.result().toHex() != record.sha256)
        return path + u" is damaged or not the build's: its SHA-256 differs from the build's record";
    return {};
}

} // namespace

QString programModuleDirectory(const QString& programFolder, const QString& buildFolder)
{
    const QString beside = programFolder + u'/' + buildFolder;
    if (QFileInfo(beside).isDir())
        return beside;
    return QDir::cleanPath(programFolder + u'/' + QStringLiteral(FOLIO_MODULE_DIR_FROM_PROGRAM));
}

QString moduleFile(const QString& directory, const char* name)
{
    return directory + u"/lib" + QLatin1String(name) + u".so";
}

QString moduleRecordFile(const QString& moduleFile)
{
    return moduleFile + u".sum";
}

QString moduleProblem(const QString& path)
{
    RegularFile module(path);
    return checkOpened(module, path);
}

QFunctionPointer moduleEntryPoint(const QString& directory, const char* name, const char* entryPoint, QString& problem)
{
    const QString path = moduleFile(directory, name);
    RegularFile module(path);
    problem = checkOpened(module, path);
    if (!problem.isEmpty())
        return nullptr;
    // Through the descriptor that was read, not the path: a file put in its place since is never loaded. The
    // descriptor stays open as long as the module, which is never unloaded, so its name is never reused.
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(module.descriptor());
    void* handle = ::dlopen(opened.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        problem = path + u" cannot be loaded: " + QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    module.keepOpen();
    const auto entry = reinterpret_cast<QFunctionPointer>(::dlsym(handle, entryPoint));
    if (!entry)
        problem = path + u" has no " + QLatin1String(entryPoint);
    return entry;
}
