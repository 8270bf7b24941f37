// A page's text box shown with the largest pages the page reader admits (2 MiB of GBK text): the time from
// setting the text to the first painted frame, for ordinary text and for shapes that are hard to lay out.
// The goal is 100 ms for every shape. Run on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen build/bin/bench_textbox

#include "BenchFigure.h"
#include "PageTextBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype PageBytes = 2 * 1024 * 1024;

QString repeated(const QString& unit, qsizetype bytesPerUnit)
{
    QString text;
    const qsizetype count = PageBytes / bytesPerUnit;
    text.reserve(unit.size() * count);
    for (qsizetype i = 0; i < count; ++i)
        text += unit;
    return text;
}

double showMilliseconds(const QString& text)
{
    PageTextBox box(QStringLiteral("文本框"), nullptr);
    box.setFont(QFont(QStringLiteral("宋体"), 12));
    box.setGeometry(103, 130, 632, 435);
    box.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    box.setPageText(text);
    box.grab();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    const struct {
        const char* name;
        const char* figure;
        QString text;
    } shapes[] = {
        {"ordinary Chinese lines", "textbox.chinese_lines",
         repeated(QStringLiteral("床前明月光，疑是地上霜。举头望明月，低头思故乡。\n"), 49)},
        {"one unbroken run of A", "textbox.run_of_a", repeated(QStringLiteral("A"), 1)},
        {"one unbroken run of 汉", "textbox.run_of_han", repeated(QStringLiteral("汉"), 2)},
        {"one line of words", "textbox.line_of_words", repeated(QStringLiteral("word "), 5)},
        {"empty lines only", "textbox.empty_lines", repeated(QStringLiteral("\n"), 1)},
        {"lines of 5000 A", "textbox.lines_of_5000_a", repeated(QString(5000, u'A') + u'\n', 5001)},
    };
    std::printf("%-26s %10s %10s\n", "shape (2 MiB)", "median ms", "worst ms");
    for (const auto& shape : shapes) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i)
            runs.push_back(showMilliseconds(shape.text));
        std::sort(runs.begin(), runs.end());
        std::printf("%-26s %10.1f %10.1f\n", shape.name, runs[runs.size() / 2], runs.back());
        printFigure(shape.figure, runs[runs.size() / 2], "ms");
    }
    return 0;
}
