#pragma once

#include <QString>

// Hands files and addresses to the desktop. Never builds a command line from text; never waits.
class ShellService {
public:
    virtual ~ShellService() = default;
    // Starts an executable file directly; anything else goes to shellOpen.
    virtual void runProgram(const QString& path) = 0;
    // Opens a file with the program associated with its kind.
    virtual void shellOpen(const QString& path) = 0;
    // Opens a web address; only http and https are opened.
    virtual void openLink(const QString& address) = 0;
};

class DesktopShellService : public ShellService {
public:
    void runProgram(const QString& path) override;
    void shellOpen(const QString& path) override;
    void openLink(const QString& address) override;
};

// True for the addresses openLink may open.
bool isWebAddress(const QString& address);
