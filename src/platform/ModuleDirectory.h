#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class RegularFile;

// Where a module the program loads at run time lives: in the build tree the folder buildFolder beside the
// program; installed, the program's library folder reached from the program's folder, so that an installation
// moved elsewhere still finds its modules.
QString programModuleDirectory(const QString& programFolder, const QString& buildFolder);

// The module name in directory (lib<name>.so), opened without ever blocking and checked against the record the
// build wrote beside it when it made the module (lib<name>.so.sum): a regular file of the recorded size and
// SHA-256. Only as many bytes as the record names are read. Loading maps the very file that was checked,
// whatever happens to its path meanwhile. The check may run on any thread.
class CheckedModule {
public:
    CheckedModule(const QString& directory, const char* name);
    ~CheckedModule();
    CheckedModule(CheckedModule&&) noexcept;
    CheckedModule& operator=(CheckedModule&&) noexcept;

    QString path() const { return m_path; }
    // Empty while the module may be loaded; otherwise why not (missing, damaged, cannot load, no entry point).
    QString problem() const { return m_problem; }
    // Loads the module for the rest of the process and returns its entry point; nullptr with why in problem().
    QFunctionPointer load(const char* entryPoint);

private:
    QString m_path;
    std::unique_ptr<RegularFile> m_file;
    QString m_problem;
};
