#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

class PicturePainter;

// Writes the whole sample publication into one folder: the project file, pictures, page texts, run pages
// and music. Existing files of the same names are replaced; nothing else in the folder is touched.
class SampleWriter {
public:
    explicit SampleWriter(const QString& folder);

    bool run();
    QString error() const { return m_error; }
    int fileCount() const { return m_files; }
    qint64 byteCount() const { return m_bytes; }
    // How long each part took, e.g. "pictures 1.2 s".
    QStringList timings() const { return m_timings; }

private:
    bool makeFolders();
    bool writeProject();
    bool writeBackgrounds(const PicturePainter& painter);
    bool writeMenuButtons(const PicturePainter& painter);
    bool writeContentButtons(const PicturePainter& painter);
    bool writePages();
    bool writeMusic();

    bool saveImage(const QImage& image, const QString& relative);
    bool saveButtonPair(const QImage& normal, const QImage& hot, const QString& name);
    bool saveBytes(const QByteArray& bytes, const QString& relative);
    bool fail(const QString& message);
    QString path(const QString& relative) const;

    QString m_folder;
    QImage m_mainBackground;
    QImage m_subBackground;
    QImage m_contentBackground;
    QString m_error;
    QStringList m_timings;
    int m_files = 0;
    qint64 m_bytes = 0;
};
