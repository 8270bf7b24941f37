/*
 * Builds a complete sample publication in one folder, with run() as the single entry that drives
 * the steps in a fixed order. The backgrounds are painted first and kept in members, because the
 * menu, card and player pictures are painted against them afterwards. Names are built from
 * one-based entry, piece and column numbers, so pictures, texts, web pages and music of one page
 * match across the subfolders. Pictures, the project file and web pages pass through saveBytes(),
 * which also counts them; page texts and music are written by other classes and counted in their
 * own steps. A failing step records a message with fail() and stops the run.
 */
#include "SampleWriter.h"

#include "IndexedImage.h"
#include "MusicSynth.h"
#include "PicturePainter.h"
#include "SampleContent.h"
#include "SampleLayout.h"

#include "PageText.h"
#include "PlayerSettings.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

using Kind = PicturePainter::ButtonKind;

// Pads with a leading zero to a width of at least two: 7 gives "07" and 12 gives "12". A longer
// number is not cut, so 100 would stay "100".
QString twoDigits(int number)
{
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// "MM-SS-n", the name shared by a page's text, music and run file.
QString pageName(int mainEntry, int subEntry, int column)
{
    // The column is not padded: main entry 2, sub entry 3, column 4 gives "02-03-4".
    return twoDigits(mainEntry) + QLatin1Char('-') + twoDigits(subEntry) + QLatin1Char('-') + QString::number(column);
}

} // namespace

// Stores the folder only; nothing on disk changes before run(). Counters, timings and the first
// error are not reset by run(), so each run needs a new writer.
SampleWriter::SampleWriter(const QString& folder) : m_folder(folder) {}

// Returns false at the first step that fails, with the reason in error(). Files already written by
// then stay in the folder.
bool SampleWriter::run()
{
    // The font and the encoder are both looked for before the first write, so when either is
    // missing the output folder is left as it was.
    const QString family = PicturePainter::chooseFontFamily();
    if (family.isEmpty())
        return fail(QStringLiteral("no installed font covers Chinese (install fonts-arphic-uming)"));
    if (Mp3Encoder::findLame().isEmpty())
        return fail(QStringLiteral("the MP3 encoder 'lame' is not installed (apt-get install lame)"));

    const PicturePainter painter(family);
    QElapsedTimer timer;
    timer.start();
    // The order matters: saveBytes() needs the subfolders to exist, and both button steps paint on
    // the images that writeBackgrounds() stores. With || the first false result skips the
    // remaining steps.
    if (!makeFolders() || !writeProject() || !writeBackgrounds(painter) || !writeMenuButtons(painter) ||
        !writeContentButtons(painter))
        return false;
    // restart() returns the milliseconds so far and starts again from zero, so each entry covers
    // its own part alone: 1234 ms becomes "1.2". This first part also includes the folders and the
    // project file.
    m_timings += QStringLiteral("pictures %1 s").arg(timer.restart() / 1000.0, 0, 'f', 1);
    if (!writePages())
        return false;
    m_timings += QStringLiteral("pages %1 s").arg(timer.restart() / 1000.0, 0, 'f', 1);
    if (!writeMusic())
        return false;
    m_timings += QStringLiteral("music %1 s").arg(timer.restart() / 1000.0, 0, 'f', 1);
    return true;
}

bool SampleWriter::makeFolders()
{
    // mkpath() also creates the output folder itself when it is absent, and succeeds for a folder
    // that already exists, so writing into an earlier sample works.
    for (const char* sub : {"bmp", "jpg", "mp3", "cug", "avi"}) {
        if (!QDir().mkpath(path(QString::fromLatin1(sub))))
            return fail(QStringLiteral("cannot create the folder %1").arg(path(QString::fromLatin1(sub))));
    }
    return true;
}

bool SampleWriter::writeProject()
{
    // One count per chapter, in chapter order: chapters with 3 and 5 pieces give {3, 5}. The same
    // chapter list drives the cards, pages and music, which keeps the project file in step with
    // them.
    QList<int> subCounts;
    for (const Chapter& chapter : SampleContent::chapters())
        subCounts.append(int(chapter.pieces.size()));
    const QByteArray project = SampleLayout::projectFile(subCounts);
    // An empty result means failure here, so it must not reach saveBytes(), where it would replace
    // an existing project file with an empty one.
    if (project.isEmpty())
        return fail(QStringLiteral("the project file has text outside GBK"));
    return saveBytes(project, QStringLiteral("start.sml"));
}

bool SampleWriter::writeBackgrounds(const PicturePainter& painter)
{
    // The members keep the images as painted. The reduction to 256 colours happens in saveImage()
    // on the way to the file, so the buttons are painted from the unreduced backgrounds.
    m_mainBackground = painter.mainBackground();
    m_subBackground = painter.subBackground();
    m_contentBackground = painter.contentBackground();
    return saveImage(m_mainBackground, QStringLiteral("bmp/主目录底图.bmp")) &&
           saveImage(m_subBackground, QStringLiteral("bmp/子目录底图.bmp")) &&
           saveImage(m_contentBackground, QStringLiteral("bmp/内容页底图.bmp")) &&
           saveImage(painter.introPicture(), QStringLiteral("bmp/片头图片.bmp")) &&
           saveImage(painter.outroPicture(), QStringLiteral("bmp/片尾图片.bmp"));
}

bool SampleWriter::writeMenuButtons(const PicturePainter& painter)
{
    const QList<Chapter>& chapters = SampleContent::chapters();
    const QImage& main = m_mainBackground;
    // Runs over all ten slots, not over the chapters, and gives 20 files, from "主目录01-1.jpg" to
    // "主目录10-2.jpg".
    for (int entry = 1; entry <= SampleLayout::MainEntrySlots; ++entry) {
        // Entries beyond the publication's chapters are hidden by the count but still get pictures.
        const QString label = SampleContent::mainEntryLabel(entry);
        const QRect place = SampleLayout::mainEntry(entry);
        if (!saveButtonPair(painter.button(main, place, label, Kind::Primary, false),
                            painter.button(main, place, label, Kind::Primary, true),
                            QStringLiteral("主目录") + twoDigits(entry)))
            return false;
    }
    // The backdrop must be the background of the screen that holds the button, since the place is
    // a rectangle on that screen. The two calls differ only in the last flag, which selects the
    // normal or the hot look.
    const auto actionPair = [&](const QImage& backdrop, const QRect& place, const QString& label, const QString& name) {
        return saveButtonPair(painter.button(backdrop, place, label, Kind::Action, false),
                              painter.button(backdrop, place, label, Kind::Action, true), name);
    };
    if (!actionPair(main, SampleLayout::onlineService(), QStringLiteral("在线服务"), QStringLiteral("在线服务")) ||
        !actionPair(main, SampleLayout::mainExit(), QStringLiteral("退出"), QStringLiteral("退出按钮")) ||
        !actionPair(m_subBackground, SampleLayout::subReturn(), QStringLiteral("返回"),
                    QStringLiteral("子目录返回按钮")) ||
        !actionPair(m_subBackground, SampleLayout::subExit(), QStringLiteral("退出"), QStringLiteral("子目录退出按钮")))
        return false;

    // Unlike the main menu, cards are made only for pieces that exist. Entry 2 of chapter 1 gives
    // "01-02-1.jpg" and "01-02-2.jpg"; there the last digit is the look, not the column as in
    // pageName(), and the separate jpg folder keeps the two uses apart.
    for (int mainEntry = 1; mainEntry <= chapters.size(); ++mainEntry) {
        const QList<Piece>& pieces = chapters.at(mainEntry - 1).pieces;
        for (int subEntry = 1; subEntry <= pieces.size(); ++subEntry) {
            const Piece& piece = pieces.at(subEntry - 1);
            const QString byline = QStringLiteral("〔%1〕%2").arg(piece.dynasty, piece.author);
            const QRect place = SampleLayout::subEntry(subEntry);
            const QString title = piece.title.toString();
            if (!saveButtonPair(painter.entryCard(m_subBackground, place, subEntry, title, byline, false),
                                painter.entryCard(m_subBackground, place, subEntry, title, byline, true),
                                twoDigits(mainEntry) + QLatin1Char('-') + twoDigits(subEntry)))
                return false;
        }
    }
    return true;
}

bool SampleWriter::writeContentButtons(const PicturePainter& painter)
{
    const QImage& page = m_contentBackground;
    // Same pairing as in the menus, but with the content background fixed and the kind left open,
    // because the column buttons are Primary and the others Action.
    const auto pair = [&](const QRect& place, const QString& label, Kind kind, const QString& name) {
        return saveButtonPair(painter.button(page, place, label, kind, false),
                              painter.button(page, place, label, kind, true), name);
    };
    for (int n = 1; n <= SampleLayout::ColumnCount; ++n) {
        if (!pair(SampleLayout::column(n), SampleContent::columnName(n), Kind::Primary,
                  QStringLiteral("栏目%1").arg(n)))
            return false;
    }
    // Return and exit stand at the sub-menu's places, yet need pictures of their own because they
    // are painted on a different background.
    if (!pair(SampleLayout::runButton(), QStringLiteral("拓展阅读"), Kind::Action, QStringLiteral("运行按钮")) ||
        !pair(SampleLayout::subReturn(), QStringLiteral("返回"), Kind::Action, QStringLiteral("内容页返回按钮")) ||
        !pair(SampleLayout::subExit(), QStringLiteral("退出"), Kind::Action, QStringLiteral("内容页退出按钮")))
        return false;

    using Play = PicturePainter::PlayLook;
    using Mute = PicturePainter::MuteLook;
    const QRect play = SampleLayout::playButton();
    const QRect stop = SampleLayout::stopButton();
    const QRect mute = SampleLayout::muteButton();
    // Tracks and knobs have two looks and fit the "-1" and "-2" names of saveButtonPair(). The
    // mute button has a third look, saved separately as "-3". Play and stop pictures are named
    // without the hyphen, so they go directly to saveImage(). The && chain stops at the first
    // picture that cannot be saved.
    return saveButtonPair(painter.progressTrack(page, SampleLayout::progressTrack(), false),
                          painter.progressTrack(page, SampleLayout::progressTrack(), true),
                          QStringLiteral("播放进度底图")) &&
           saveButtonPair(painter.knob(page, SampleLayout::progressKnob(), false),
                          painter.knob(page, SampleLayout::progressKnob(), true), QStringLiteral("播放进度调节")) &&
           saveButtonPair(painter.volumeTrack(page, SampleLayout::volumeTrack(), false),
                          painter.volumeTrack(page, SampleLayout::volumeTrack(), true), QStringLiteral("音量底图")) &&
           saveButtonPair(painter.knob(page, SampleLayout::volumeKnob(), false),
                          painter.knob(page, SampleLayout::volumeKnob(), true), QStringLiteral("音量调节")) &&
           saveButtonPair(painter.muteButton(page, mute, Mute::SoundOn), painter.muteButton(page, mute, Mute::Hot),
                          QStringLiteral("静音按钮")) &&
           saveImage(painter.muteButton(page, mute, Mute::Muted), QStringLiteral("jpg/静音按钮-3.jpg")) &&
           saveImage(painter.playButton(page, play, Play::Ready), QStringLiteral("jpg/播放按钮1.jpg")) &&
           saveImage(painter.playButton(page, play, Play::Playing), QStringLiteral("jpg/播放按钮2.jpg")) &&
           saveImage(painter.playButton(page, play, Play::Paused), QStringLiteral("jpg/播放按钮3.jpg")) &&
           saveImage(painter.stopButton(page, stop, false), QStringLiteral("jpg/停止按钮1.jpg")) &&
           saveImage(painter.stopButton(page, stop, true), QStringLiteral("jpg/停止按钮2.jpg"));
}

bool SampleWriter::writePages()
{
    // Takes the password from default-constructed settings, the same default folio-pagetext falls
    // back to, so that tool opens these pages without a password option.
    const QString password = PlayerSettings{}.pageTextPassword;
    const QList<Chapter>& chapters = SampleContent::chapters();
    for (int mainEntry = 1; mainEntry <= chapters.size(); ++mainEntry) {
        const QList<Piece>& pieces = chapters.at(mainEntry - 1).pieces;
        for (int subEntry = 1; subEntry <= pieces.size(); ++subEntry) {
            for (int column = 1; column <= SampleLayout::ColumnCount; ++column) {
                const Piece& piece = pieces.at(subEntry - 1);
                const QString name = pageName(mainEntry, subEntry, column);
                QByteArray text;
                // The text is stored as GBK and a character outside it stops the whole run; the
                // message names the page, for example "01-02-3", so the offending text can be
                // found.
                if (!SampleContent::encodeGbk(SampleContent::columnText(piece, column), text))
                    return fail(QStringLiteral("the text of page %1 has characters outside GBK").arg(name));
                const QString target = path(QStringLiteral("cug/") + name + QStringLiteral(".cug"));
                if (!writePageFile(target, text, password))
                    return fail(QStringLiteral("cannot write the page text %1").arg(target));
                // writePageFile() writes the file itself and bypasses saveBytes(), so the page is
                // counted here. The size comes from the disk because the protected file need not
                // be as long as the text.
                ++m_files;
                m_bytes += QFileInfo(target).size();

                // A web page is optional: an empty string means the column has none and no file is
                // made. It is stored as UTF-8, unlike the GBK page text, and saveBytes() counts
                // it.
                const QString web = SampleContent::columnWebPage(piece, column);
                if (!web.isEmpty() && !saveBytes(web.toUtf8(), QStringLiteral("avi/") + name + QStringLiteral(".html")))
                    return false;
            }
        }
    }
    return true;
}

bool SampleWriter::writeMusic()
{
    // Declared before the encoder so that it is destroyed after it: the work folder is deleted on
    // every return path, but not while the encoder still exists.
    QTemporaryDir work;
    if (!work.isValid())
        return fail(QStringLiteral("cannot create a temporary folder for the music"));
    Mp3Encoder encoder(Mp3Encoder::findLame(), work.path(), QThread::idealThreadCount());

    QList<QPair<MusicSynth::Tune, QString>> tunes;
    tunes.append({{67, 84, 12, 7001, 1.1}, QStringLiteral("mp3/片头音乐.mp3")});
    tunes.append({{62, 66, 14, 7002, 0.8}, QStringLiteral("mp3/片尾音乐.mp3")});
    // Each chapter has its own key; tempo, length, voice and melody change from page to page and column to column.
    static const int chapterTonics[] = {64, 67, 62, 65};
    // Indexed by column - 1, so it must hold one value for each of the ColumnCount columns.
    static const double columnBrightness[] = {0.8, 1.0, 1.25, 0.65};
    const QList<Chapter>& chapters = SampleContent::chapters();
    for (int mainEntry = 1; mainEntry <= chapters.size(); ++mainEntry) {
        for (int subEntry = 1; subEntry <= chapters.at(mainEntry - 1).pieces.size(); ++subEntry) {
            for (int column = 1; column <= SampleLayout::ColumnCount; ++column) {
                // For chapter 1, entry 1, column 4: tonic 64 - 5 = 59, tempo 68 + 6 * (5 % 4) =
                // 74, length 10 + 9 % 4 = 11, seed 1000 + 10 + 4 = 1014, brightness 0.65.
                MusicSynth::Tune tune;
                // The remainder lets a fifth chapter start again with the first tonic instead of
                // reading past the table.
                tune.tonic = chapterTonics[(mainEntry - 1) % 4] + (column == 4 ? -5 : 0);
                // The remainder is 0 to 3, so the tempo is 68, 74, 80 or 86, and the length below
                // is 10 to 13.
                tune.tempo = 68 + 6 * ((subEntry + column) % 4);
                tune.seconds = 10 + (subEntry + 2 * column) % 4;
                // Built from the page's numbers alone, so a page gets the same seed in every run.
                // Pages get different seeds as long as a chapter has fewer than 99 pieces.
                tune.seed = quint32(mainEntry * 1000 + subEntry * 10 + column);
                tune.brightness = columnBrightness[column - 1];
                tunes.append(
                    {tune, QStringLiteral("mp3/") + pageName(mainEntry, subEntry, column) + QStringLiteral(".mp3")});
            }
        }
    }

    // Tunes are rendered one at a time as they are handed over, so this loop does not hold all the
    // sound at once. Both add() and finish() can report a failure, and both must be checked.
    for (const auto& [tune, relative] : tunes) {
        if (!encoder.add(MusicSynth::render(tune), path(relative)))
            return fail(encoder.error());
    }
    if (!encoder.finish())
        return fail(encoder.error());
    // Counted only after finish() has succeeded, since the sizes are read from the finished files.
    for (const auto& entry : tunes) {
        ++m_files;
        m_bytes += QFileInfo(path(entry.second)).size();
    }
    return true;
}

// The extension picks the format: ".jpg" gives a JPEG of quality 92, and any other name gives a
// BMP. The picture is encoded in memory first, so a failed encoding leaves an existing file alone.
bool SampleWriter::saveImage(const QImage& image, const QString& relative)
{
    const bool jpeg = relative.endsWith(QStringLiteral(".jpg"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Backgrounds are stored with 256 colours of their own: a third of the size, and no visible loss.
    if (!(jpeg ? image.save(&buffer, "JPG", 92) : toIndexed8(image).save(&buffer, "BMP")))
        return fail(QStringLiteral("cannot encode the picture %1").arg(relative));
    return saveBytes(bytes, relative);
}

// The name comes without folder or ending: "栏目1" becomes "jpg/栏目1-1.jpg" for the normal look and
// "jpg/栏目1-2.jpg" for the hot one.
bool SampleWriter::saveButtonPair(const QImage& normal, const QImage& hot, const QString& name)
{
    return saveImage(normal, QStringLiteral("jpg/") + name + QStringLiteral("-1.jpg")) &&
           saveImage(hot, QStringLiteral("jpg/") + name + QStringLiteral("-2.jpg"));
}

bool SampleWriter::saveBytes(const QByteArray& bytes, const QString& relative)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(). A short write returns
    // before that, so an older file of this name survives; the counters grow only after the
    // commit.
    QSaveFile file(path(relative));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail(QStringLiteral("cannot write %1").arg(path(relative)));
    ++m_files;
    m_bytes += bytes.size();
    return true;
}

// Keeps the first message, which is nearest to the cause, and returns false so that callers can
// end with "return fail(...)".
bool SampleWriter::fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

QString SampleWriter::path(const QString& relative) const
{
    // filePath() returns an absolute argument unchanged, so names must be relative to land in the
    // output folder.
    return QDir(m_folder).filePath(relative);
}
