#pragma once

#include "Publication.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

class MessageService;

// Hands files and addresses to the desktop. Never builds a command line from text; never waits.
class ShellService {
public:
    virtual ~ShellService() = default;
    // Hands a publication's program to the desktop; never starts it directly.
    virtual void runProgram(const PublicationPath& path) = 0;
    // Opens a publication's file with the program associated with its kind.
    virtual void shellOpen(const PublicationPath& path) = 0;
    // Opens a web address; only http and https are opened, an address without a scheme as http.
    virtual void openLink(const QString& address) = 0;
};

// The desktop's own handlers (QDesktopServices). A publication's files come from media made for another system,
// where any file may carry the execute bit: a file that is a program (by what it is) is handed over only after the
// reader has agreed, asked once per run. The desktop gets a real file from the publication: the file itself from a
// folder, a copy from an image.
class DesktopShellService : public ShellService {
public:
    // publication: where the files come from; null: none is opened.
    DesktopShellService(MessageService& messages, Publication* publication);
    void runProgram(const PublicationPath& path) override;
    void shellOpen(const PublicationPath& path) override;
    void openLink(const QString& address) override;

    // The question asked before the first program of a run.
    static QString programQuestion(const QString& fileName);

private:
    void handOver(const PublicationPath& path);

    MessageService& m_messages;
    Publication* m_publication;
    bool m_programsAgreed = false;
};

// The address openLink opens for a publication's address text; empty when it opens nothing.
QUrl webAddress(const QString& address);
// True for the addresses openLink opens.
bool isWebAddress(const QString& address);
// True for a file the desktop would run rather than show: an executable's or a script's first bytes (head), or a
// name that marks a program on the systems publications were made for. What the file is decides, not its mode.
bool isProgramFile(const Resource& resource, const QByteArray& head);
