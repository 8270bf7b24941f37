#include "ShellService.h"

#include "Files.h"
#include "MessageService.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Names that run on the systems publications were made for, or on this desktop when opened.
bool hasProgramSuffix(const QString& name)
{
    static const QStringList suffixes{u"exe"_qs, u"com"_qs, u"bat"_qs, u"cmd"_qs,     u"pif"_qs,     u"scr"_qs,
                                      u"msi"_qs, u"cpl"_qs, u"vbs"_qs, u"vbe"_qs,     u"js"_qs,      u"jse"_qs,
                                      u"wsf"_qs, u"wsh"_qs, u"ps1"_qs, u"hta"_qs,     u"lnk"_qs,     u"reg"_qs,
                                      u"jar"_qs, u"sh"_qs,  u"run"_qs, u"desktop"_qs, u"appimage"_qs};
    return suffixes.contains(QFileInfo(name).suffix().toLower());
}

// The name the file has on disk, also for a path that is a link to a descriptor held open (a GBK name).
QString nameOnDisk(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QFileInfo(canonical.isEmpty() ? path : canonical).fileName();
}

} // namespace

bool isProgramFile(const QString& path)
{
    if (hasProgramSuffix(nameOnDisk(path)))
        return true;
    RegularFile file(path);
    if (!file.isOpen())
        return false;
    if (file.isExecutable())
        return true;
    const QByteArray head = file.read(4);
    return head.startsWith("\x7f"
                           "ELF") ||
           head.startsWith("#!") || head.startsWith("MZ");
}

DesktopShellService::DesktopShellService(MessageService& messages) : m_messages(messages) {}

QString DesktopShellService::programQuestion(const QString& fileName)
{
    return u"本作品要运行程序 " + fileName + u"，运行吗？";
}

// Never started here: the desktop decides what a file is, as for any document.
void DesktopShellService::runProgram(const QString& path)
{
    shellOpen(path);
}

void DesktopShellService::shellOpen(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!m_programsAgreed && isProgramFile(path)) {
        if (!m_messages.askQuestion(programQuestion(nameOnDisk(path))))
            return;
        m_programsAgreed = true;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QUrl webAddress(const QString& address)
{
    // "name:" begins a scheme, unless digits follow as in "example.com:8080/": that is a host and its port.
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d+([/?#]|$))"_qs);
    QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    // Publications often leave the scheme out ("www.example.com").
    if (text.startsWith(u"//"))
        text.prepend(u"http:");
    else if (!scheme.match(text).hasMatch())
        text.prepend(u"http://");
    const QUrl url(text, QUrl::StrictMode);
    const QString kind = url.scheme().toLower();
    if (!url.isValid() || (kind != u"http" && kind != u"https") || url.host().isEmpty())
        return {};
    return url;
}

bool isWebAddress(const QString& address)
{
    return !webAddress(address).isEmpty();
}

void DesktopShellService::openLink(const QString& address)
{
    const QUrl url = webAddress(address);
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}
