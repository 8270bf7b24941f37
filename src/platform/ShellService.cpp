#include "ShellService.h"

#include "MessageService.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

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

// The last part of the name as stored, decoded: the name the reader would know the file by.
QString storedName(const Resource& resource)
{
    return nameForMessages(resource.storedPath.mid(resource.storedPath.lastIndexOf('/') + 1));
}

} // namespace

bool isProgramFile(const Resource& resource, const QByteArray& head)
{
    const QStringList& parts = resource.path.parts();
    const QString asked = parts.isEmpty() ? QString() : parts.last();
    // Never the execute bit: on a FAT stick or a disc without Rock Ridge every file carries it.
    if (hasProgramSuffix(asked) || hasProgramSuffix(storedName(resource)))
        return true;
    return head.startsWith("\x7f"
                           "ELF") ||
           head.startsWith("#!") || head.startsWith("MZ");
}

DesktopShellService::DesktopShellService(MessageService& messages, Publication* publication)
    : m_messages(messages), m_publication(publication)
{
}

QString DesktopShellService::programQuestion(const QString& fileName)
{
    return u"本作品要运行程序 " + fileName + u"，运行吗？";
}

// Never started here: the desktop decides what a file is, as for any document.
void DesktopShellService::runProgram(const PublicationPath& path)
{
    handOver(path);
}

void DesktopShellService::shellOpen(const PublicationPath& path)
{
    handOver(path);
}

void DesktopShellService::handOver(const PublicationPath& path)
{
    if (!m_publication || !path.isValid() || path.parts().isEmpty())
        return;
    const Resource resource = m_publication->find(path);
    // Only a file: a FIFO or a device named like a video would block whoever opens it.
    if (resource.kind != ResourceKind::File)
        return;
    const bool program = isProgramFile(resource, m_publication->readHead(resource, 4));
    if (program && !m_programsAgreed) {
        if (!m_messages.askQuestion(programQuestion(storedName(resource))))
            return;
        m_programsAgreed = true;
    }
    const std::optional<LocalFile> local =
        m_publication->localFile(resource, program ? LocalFileUse::Program : LocalFileUse::Document);
    if (local) {
        QDesktopServices::openUrl(local->url);
        return;
    }
    const QString problem = m_publication->localFileProblem();
    if (!problem.isEmpty())
        m_messages.showMessage(problem, 48, QString());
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
