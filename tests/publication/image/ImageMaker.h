#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One small source tree and the images the tools of readers and authors make from it, in a folder of the test.
// Names that plain ISO 9660 keeps as they are (upper case, 8.3), so every kind lists the same paths.
class ImageMaker {
public:
    // "测试文件名.TXT" as GBK bytes: a name from an old Chinese system, longer in UTF-8 than in UCS-2.
    static const QByteArray GbkName;
    static constexpr qint64 MusicBytes = 300 * 1024 + 17;

    // How the Chinese-named file's name is stored in the source tree.
    enum class NameBytes { Gbk, Utf8 };

    explicit ImageMaker(const QString& folder, NameBytes names = NameBytes::Gbk);
    // Removes the GBK-named file, which QTemporaryDir cannot name.
    ~ImageMaker();
    QString source() const { return m_folder + QStringLiteral("/source"); }
    QString path(const QString& name) const { return m_folder + u'/' + name; }

    // Relative stored paths of the regular files, and their contents.
    static QList<QByteArray> files();
    QByteArray bytes(const QByteArray& file) const;

    // The Chinese-named file's stored name, below SUB.
    QByteArray chineseName() const;

    // Runs a tool in the source folder, in the given locale; the error text when it fails, empty when it worked.
    QString run(const QString& program, const QStringList& arguments, const QString& locale = {}) const;
    static QString runIn(const QString& folder, const QString& program, const QStringList& arguments,
                         const QString& locale = {});
    // The image of this source tree named name (one of imageNames()), in this maker's folder.
    QString make(const QString& name) const { return makeImage(source(), path(name)); }
    // The image of the tree at source, made as its file name says: "jr.iso" (Joliet and Rock Ridge), "r.iso",
    // "j.iso", "plain.iso", "xorriso.iso", "bsdtar.iso", "deflated.zip", "stored.zip", "bsdtar.zip" (raw
    // names), "false-utf8.zip", "solid.7z", "encrypted.zip", "encrypted.7z", "hidden-names.7z"; "*.cue" and
    // "*.nrg" from a Rock Ridge image beside them. The error text when it fails.
    static QString makeImage(const QString& source, const QString& image);
    static QStringList imageNames();
    // A raw MODE1/2352 .bin and its .cue written from an ISO image's 2048-byte blocks.
    static bool writeBinCue(const QString& iso, const QString& cue);
    // A Nero image (one raw data track at once, version 2 footer) from an ISO image.
    static bool writeNrg(const QString& iso, const QString& nrg);

private:
    QString m_folder;
    NameBytes m_names;
};

// Writes bytes over part of a file (or appends), for damaged copies.
bool patchFile(const QString& path, qint64 offset, const QByteArray& bytes);
bool copyTruncated(const QString& from, const QString& to, qint64 size);
