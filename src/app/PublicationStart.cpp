/*
 * Handles the outcome of opening a publication: reports a problem on standard error, decides
 * whether it ends the program, and lets the reader pick among several roots. chooseRoot() reports
 * the problem of the root it opens, so its caller need not report that again but must still check
 * it.
 */
#include "PublicationStart.h"

#include "FolderPublication.h"
#include "MessageService.h"
#include "PublicationList.h"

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
    // There is no default case, so the compiler can warn about a kind left out.
    switch (opened.problem.kind) {
    case PublicationProblem::NotAPublication:
    case PublicationProblem::Damaged:
    case PublicationProblem::Encrypted:
        return true;
    // Without a publication object the cast gives null, so that case ends at once too.
    case PublicationProblem::MissingPart:
        // An image or archive without start.sml, or a .cue without its .bin; a folder without start.sml gets the
        // start sequence's message.
        return !dynamic_cast<const FolderPublication*>(opened.publication.get());
    case PublicationProblem::None:
    case PublicationProblem::NotFound:
        return false;
    }
    return false;
}

std::optional<OpenedPublication> chooseRoot(OpenedPublication opened)
{
    if (opened.roots.size() < 2)
        return opened;
    // Read before opened is moved from below. The list shows the last part of the path: /a/b.iso
    // gives b.iso, and a path without a slash is kept whole.
    const QByteArray origin = opened.publication ? opened.publication->origin() : QByteArray();
    const std::optional<PublicationRoot> root =
        choosePublicationRoot(opened.roots, nameForMessages(origin.mid(origin.lastIndexOf('/') + 1)));
    if (!root)
        return std::nullopt;
    OpenedPublication chosen = openPublicationRoot(std::move(opened), *root);
    reportPublicationProblem(chosen);
    return chosen;
}

int refusePublication(const OpenedPublication& opened, MessageService& messages)
{
    messages.showMessage(opened.problem.text, 16, QStringLiteral("错误"));
    return NotAPublicationExit;
}
