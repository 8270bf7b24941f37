/*
 * Builds a large publication by copying a small sample's files under new names.
 * makeLargePublication creates the folders, copies what the entries share, gives each of the 100
 * entries copies of the files of entry 01-01, and last has writeProject put matching counts into
 * start.sml. The folders come first because QFile::copy does not create them. A failure ends the
 * work at once with false and leaves in place what was already copied.
 */
#include "LargePublication.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr int Entries = 10;
constexpr int Columns = 4;

// A target that already exists counts as success and keeps its content, because QFile::copy
// refuses to overwrite. A second call on the same folder therefore only fills gaps, though
// start.sml is written anew.
bool copy(const QString& from, const QString& to)
{
    return QFile::exists(to) || QFile::copy(from, to);
}

// The sample's start.sml with every count at its largest.
bool writeProject(const QString& sample, const QString& target)
{
    QFile in(sample + u"/start.sml");
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The patterns below contain Chinese characters, so the bytes must be decoded before matching
    // and encoded again for writing.
    QStringDecoder gbk("GB18030");
    QString text = gbk.decode(in.readAll());
    text.replace(QRegularExpression(QStringLiteral("<主目录数量>[^<]*</主目录数量>")),
                 QStringLiteral("<主目录数量>10</主目录数量>"));
    // The captured two digits go back into the name, so 主目录03="7" becomes 主目录03="10".
    text.replace(QRegularExpression(QStringLiteral("主目录(\\d\\d)=\"[^\"]*\"")), QStringLiteral("主目录\\1=\"10\""));
    text.replace(QRegularExpression(QStringLiteral("<栏目数量>[^<]*</栏目数量>")),
                 QStringLiteral("<栏目数量>4</栏目数量>"));
    QStringEncoder encoder("GB18030");
    QFile out(target + u"/start.sml");
    return out.open(QIODevice::WriteOnly) && out.write(encoder.encode(text)) > 0;
}

} // namespace

bool makeLargePublication(const QString& sampleFolder, const QString& targetFolder)
{
    const QDir sample(sampleFolder);
    const QDir target(targetFolder);
    for (const QString& folder : {u"bmp"_qs, u"jpg"_qs, u"mp3"_qs, u"cug"_qs, u"avi"_qs}) {
        if (!target.mkpath(folder))
            return false;
    }
    // Everything that is not one entry's own: backgrounds, buttons, intro and outro music.
    static const QRegularExpression entryFile(QStringLiteral("^\\d\\d-\\d\\d-"));
    for (const QString& folder : {u"bmp"_qs, u"jpg"_qs, u"mp3"_qs}) {
        for (const QString& name : QDir(sample.filePath(folder)).entryList(QDir::Files)) {
            if (!entryFile.match(name).hasMatch() &&
                !copy(sample.filePath(folder + u'/' + name), target.filePath(folder + u'/' + name)))
                return false;
        }
    }
    const QString extension = QStringLiteral("html");
    // Entry 01-01 goes through the loop like the others, since the pass above skipped its files.
    // Each entry gets two pictures and three files for each of four columns, 14 in all, which
    // makes 1,400.
    for (int main = 1; main <= Entries; ++main) {
        for (int sub = 1; sub <= Entries; ++sub) {
            // Both numbers are padded to two digits: main 3 and sub 10 give 03-10.
            const QString entry =
                QStringLiteral("%1-%2").arg(main, 2, 10, QLatin1Char('0')).arg(sub, 2, 10, QLatin1Char('0'));
            for (int picture = 1; picture <= 2; ++picture) {
                const QString name = QStringLiteral("-%1.jpg").arg(picture);
                if (!copy(sample.filePath(u"jpg/01-01" + name), target.filePath(u"jpg/" + entry + name)))
                    return false;
            }
            for (int column = 1; column <= Columns; ++column) {
                const QString page = u'-' + QString::number(column);
                if (!copy(sample.filePath(u"cug/01-01" + page + u".cug"),
                          target.filePath(u"cug/" + entry + page + u".cug")) ||
                    !copy(sample.filePath(u"mp3/01-01" + page + u".mp3"),
                          target.filePath(u"mp3/" + entry + page + u".mp3")) ||
                    !copy(sample.filePath(u"avi/01-01" + page + u'.' + extension),
                          target.filePath(u"avi/" + entry + page + u'.' + extension)))
                    return false;
            }
        }
    }
    return writeProject(sampleFolder, targetFolder);
}
