#include "ModuleDirectory.h"

#include "NativeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <dlfcn.h>

namespace {

struct ModuleRecord {
    qint64 size = -1;
    QByteArray sha256; // hexadecimal
};

// "size <bytes>" and "sha256 <hex>" lines, as cmake/RecordModule.cmake writes them. Read by hand: a regular
// expression's first use costs more than the whole check.
ModuleRecord readRecord(const QString& path, QString& problem)
{
    RegularFile file(path);
    if (!file.isOpen()) {
        problem = u"its record "_qs + path + u' ' + file.problem();
        return {};
    }
    const QList<QByteArray> lines = file.read(256).split('\n');
    ModuleRecord record;
    if (lines.size() >= 2 && lines[0].startsWith("size ") && lines[1].startsWith("sha256 ")) {
        bool number = false;
        record.size = lines[0].mid(5).toLongLong(&number);
        record.sha256 = lines[1].mid(7);
        const bool hex = std::all_of(record.sha256.cbegin(), record.sha256.cend(),
                                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        if (number && record.size >= 0 && record.sha256.size() == 64 && hex)
            return record;
    }
    problem = u"its record "_qs + path + u" is unreadable"_qs;
    return {};
}

// Why the file opened at path is not the module of the record; empty when it is.
QString checkOpened(RegularFile& module, const QString& path)
{
    if (!module.isOpen())
        return path + u' ' + module.problem();
    QString problem;
    const ModuleRecord record = readRecord(path + u".sum", problem);
    if (!problem.isEmpty())
        return path + u" cannot be checked: " + problem;
    if (module.size() != record.size)
        return u"%1 is damaged: %2 bytes where the build made %3"_qs.arg(path).arg(module.size()).arg(record.size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 hashed = 0;
    // One byte past the record's size tells a file that grew while it was read.
    while (hashed <= record.size) {
        const QByteArray chunk = module.read(qMin<qint64>(64 * 1024, record.size + 1 - hashed));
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

CheckedModule::CheckedModule(const QString& directory, const char* name)
    : m_path(directory + u"/lib" + QLatin1String(name) + u".so"), m_file(std::make_unique<RegularFile>(m_path))
{
    m_problem = checkOpened(*m_file, m_path);
}

CheckedModule::~CheckedModule() = default;
CheckedModule::CheckedModule(CheckedModule&&) noexcept = default;
CheckedModule& CheckedModule::operator=(CheckedModule&&) noexcept = default;

QFunctionPointer CheckedModule::load(const char* entryPoint)
{
    if (!m_problem.isEmpty() || !m_file->isOpen())
        return nullptr;
    // Through the descriptor that was read, not the path: a file put in its place since is never loaded. The
    // descriptor stays open as long as the module, which is never unloaded, so its name is never reused.
    const QByteArray opened = "/proc/self/fd/" + QByteArray::number(m_file->descriptor());
    void* handle = ::dlopen(opened.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        m_problem = m_path + u" cannot be loaded: " + QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    m_file->keepOpen();
    const auto entry = reinterpret_cast<QFunctionPointer>(::dlsym(handle, entryPoint));
    if (!entry)
        m_problem = m_path + u" has no " + QLatin1String(entryPoint);
    return entry;
}
