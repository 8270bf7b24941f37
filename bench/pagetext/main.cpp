// Decrypt + decode of a 100 KB page file, next to a plain read + decode of the same text (the floor).

#include "BenchFigure.h"
#include "NativeFile.h"
#include "PageText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Runs = 200;
// main writes the page file with this password and reads it back with the same one.
const QString Password = QStringLiteral("kpdwmv80694153");

// Varied CJK text with punctuation and line breaks, so deflate gets no easier a job than with a real page.
QByteArray pageOfGbk(qsizetype targetBytes)
{
    // The fixed seed gives the same text on every run, so figures from different runs can be
    // compared.
    QRandomGenerator generator(2024);
    QStringEncoder gbk("GB18030");
    QString text;
    // The loop counts characters while the target is in bytes. Each character encodes to at least
    // one byte, so the encoded text is never shorter than the target and the cut below always has
    // enough to cut from.
    while (text.size() < targetBytes) {
        const int roll = generator.bounded(100);
        if (roll < 4)
            text += u"\r\n"_qs;
        else if (roll < 12)
            text += u"，。；：“”！？"_qs.at(generator.bounded(8));
        else if (roll < 16)
            text += QChar(u'a' + generator.bounded(26));
        else // the common block of GB2312, which GBK covers in two bytes each
            text += QChar(0x4E00 + generator.bounded(0x51A0));
    }
    QByteArray bytes = gbk.encode(text);
    // The cut may fall inside a two-byte character. That does no harm to the comparison in main,
    // since both sides decode the same bytes.
    bytes.truncate(targetBytes);
    return bytes;
}

struct Figures {
    double median;
    double min;
    double p90;
};

// run returns the size of what it produced, and 0 counts as failure, so an unreadable file cannot
// pass as a very fast run.
Figures measure(const std::function<qsizetype()>& run)
{
    run(); // warm the page cache and the decoder
    std::vector<double> micros;
    micros.reserve(Runs);
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (run() == 0) {
            std::fprintf(stderr, "bench_pagetext: a run produced no text\n");
            std::exit(1);
        }
        micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    // With 200 sorted times the median is the one at index 100 and p90 the one at index 180.
    return {micros[micros.size() / 2], micros.front(), micros[micros.size() * 9 / 10]};
}

void print(const char* label, const Figures& f)
{
    std::printf("%-34s median %8.1f us   min %8.1f us   p90 %8.1f us\n", label, f.median, f.min, f.p90);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray bytes = pageOfGbk(100 * 1024);
    const QString plainPath = dir.filePath(u"page.txt"_qs);
    const QString pagePath = dir.filePath(u"page.cug"_qs);
    QFile plain(plainPath);
    if (!plain.open(QIODevice::WriteOnly) || plain.write(bytes) != bytes.size() || !plain.flush() ||
        !writePageFile(pagePath, bytes, Password)) {
        std::fprintf(stderr, "bench_pagetext: cannot write the sample files\n");
        return 1;
    }
    plain.close();
    // Checked before any timing: unless both ways yield the same text, the figures would compare
    // different work.
    if (readPageText(pagePath, Password) != decodePageText(bytes)) {
        std::fprintf(stderr, "bench_pagetext: the page file does not read back\n");
        return 1;
    }

    std::printf("100 KB GBK page (%lld bytes, %lld bytes encrypted), %d runs\n", qlonglong(bytes.size()),
                qlonglong(QFile(pagePath).size()), Runs);
    const Figures floor = measure([&] { return decodePageText(readWholeFile(plainPath)).size(); });
    const Figures page = measure([&] { return readPageText(pagePath, Password).size(); });
    // This leaves out the decoding, so the gap between page and entry is roughly what decoding
    // costs.
    const Figures entry = measure([&] { return readPageBytes(pagePath, Password).size(); });
    print("plain read + decode (floor)", floor);
    print("decrypt + decode (readPageText)", page);
    print("decrypt only (readPageBytes)", entry);
    std::printf("decrypt + decode costs %.1fx the floor\n", page.median / floor.median);
    printFigure("pagetext.plain_read", floor.median, "us");
    printFigure("pagetext.read_page", page.median, "us");
    printFigure("pagetext.decrypt_only", entry.median, "us");
    return 0;
}
