#pragma once

#include <QStringList>

// What a program hands Qt's application object of its command line: only the program's name. Given the whole
// line, the object takes its own options (-stylesheet, -reverse, -platform, ...) from anywhere in it, even
// after "--", and acts on them before the program has read a word. Keep it as long as the application object:
// Qt holds on to both values.
class ProgramNameOnly {
public:
    ProgramNameOnly(int argc, char* argv[]) : m_count(argc > 0 ? 1 : 0), m_values{argc > 0 ? argv[0] : nullptr} {}

    int& argc() { return m_count; }
    char** argv() { return m_values; }

private:
    int m_count;
    char* m_values[2]{};
};

// The command line as given, the program's name first, decoded as the locale says.
QStringList programArguments(int argc, char* argv[]);
