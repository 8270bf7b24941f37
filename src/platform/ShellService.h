#pragma once

#include <QString>
#include <QUrl>

class MessageService;

// Hands files and addresses to the desktop. Never builds a command line from text; never waits.
class ShellService {
public:
    virtual ~ShellService() = default;
    // Hands a publication's program to the desktop; never starts it directly.
    virtual void runProgram(const QString& path) = 0;
    // Opens a file with the program associated with its kind.
    virtual void shellOpen(const QString& path) = 0;
    // Opens a web address; only http and https are opened, an address without a scheme as http.
    virtual void openLink(const QString& address) = 0;
};

// The desktop's own handlers (QDesktopServices). A publication's files come from media made for another system,
// where any file may carry the execute bit: a file that is a program is handed over only after the reader has
// agreed, asked once per run.
class DesktopShellService : public ShellService {
public:
    explicit DesktopShellService(MessageService& messages);
    void runProgram(const QString& path) override;
    void shellOpen(const QString& path) override;
    void openLink(const QString& address) override;

    // The question asked before the first program of a run.
    static QString programQuestion(const QString& fileName);

private:
    MessageService& m_messages;
    bool m_programsAgreed = false;
};

// The address openLink opens for a publication's address text; empty when it opens nothing.
QUrl webAddress(const QString& address);
// True for the addresses openLink opens.
bool isWebAddress(const QString& address);
// True for a file the desktop would run rather than show: the execute bit, an executable's or a script's first
// bytes, or a name that marks a program on the systems publications were made for.
bool isProgramFile(const QString& path);
