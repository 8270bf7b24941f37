#pragma once

#include <QString>

class TestPublication;

// Writes "cug/<name>.cug", the page text protected with the default page-text password.
void addPage(const TestPublication& publication, const QString& name, const QString& text);
