#include "PublicationStart.h"

#include "FolderPublication.h"
#include "MessageService.h"

#include <QFile>

#include <cstdio>

namespace {

constexpr int NotAPublicationExit = 2;

} // namespace

void reportPublicationProblem(const OpenedPublication& opened)
{
    if (opened.problem.kind == PublicationProblem::None)
        return;
    std::fputs(QStringLiteral("folio: %1\n").arg(opened.problem.text).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

bool endsAtOnce(const OpenedPublication& opened)
{
    switch (opened.problem.kind) {
    case PublicationProblem::NotAPublication:
    case PublicationProblem::Damaged:
    case PublicationProblem::Encrypted:
        return true;
    case PublicationProblem::MissingPart:
        // An image or archive without start.sml; a folder without one gets the start sequence's message.
        return opened.publication && !dynamic_cast<const FolderPublication*>(opened.publication.get());
    case PublicationProblem::None:
    case PublicationProblem::NotFound:
        return false;
    }
    return false;
}

QString publicationFolder(const OpenedPublication& opened)
{
    if (!dynamic_cast<const FolderPublication*>(opened.publication.get()))
        return {};
    return QFile::decodeName(opened.publication->origin());
}

int refusePublication(const OpenedPublication& opened, MessageService& messages)
{
    messages.showMessage(opened.problem.text, 16, QStringLiteral("错误"));
    return NotAPublicationExit;
}
