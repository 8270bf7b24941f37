/*
 * Makes a copy of a publication whose intro and outro are switched to animations, and writes the
 * two small SWF files for them. makeAnimatedSample() checks both folders, lets fillAnimatedCopy()
 * build the result in a ".partial" folder beside the target, and then renames it into place.
 * setIntroOutroTypes() works on the bytes of a project file alone. Both paths share
 * rewriteElements(), which decodes the text, replaces element contents by pattern and encodes it
 * again. Failures return false with a message in the error argument.
 */
#include "AnimatedSample.h"

#include "SwfWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString StartSml = QStringLiteral("start.sml");

// Replaces the text of every element of this name, keeping its attributes, and fails when there is
// none. The value goes in unescaped, so it must be free of markup and backslashes.
bool replaceElementText(QString& text, const QString& name, const QString& value, QString& error)
{
    const QString n = QRegularExpression::escape(name);
    const QRegularExpression withText(QStringLiteral("(<%1(?:\\s[^>]*)?>)[^<]*(</%1\\s*>)").arg(n));
    const QRegularExpression empty(QStringLiteral("<%1(\\s[^>]*)?/>").arg(n));
    if (!text.contains(withText) && !text.contains(empty)) {
        error = QStringLiteral("start.sml has no <%1> element").arg(name);
        return false;
    }
    // With the value "2" the replacement begins with "\12". Qt reads a second digit only if that
    // many groups exist; there are two, so this means group 1 followed by "2".
    text.replace(withText, QStringLiteral("\\1") + value + QStringLiteral("\\2"));
    // A self-closing element has no text to replace, so it is opened into a start and end tag
    // around the value.
    text.replace(empty, QStringLiteral("<%1\\1>%2</%1>").arg(name, value));
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
}

// Copies hidden and system entries too. QFile::copy() does not overwrite, so the target must hold
// none of these files beforehand.
bool copyTree(const QString& from, const QString& to, QString& error)
{
    if (!QDir().mkpath(to)) {
        error = QStringLiteral("cannot create %1").arg(to);
        return false;
    }
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + source.relativeFilePath(path);
        const QFileInfo info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            if (!QDir().mkpath(target)) {
                error = QStringLiteral("cannot create %1").arg(target);
                return false;
            }
        } else if (!QFile::copy(path, target)) {
            error = QStringLiteral("cannot copy %1 to %2").arg(path, target);
            return false;
        }
    }
    return true;
}

// The text of one element; an optional one that is missing is left out.
struct Rewrite {
    QString name;
    QString value;
    // Types must be present in the project file; the closing times pass false here and may be
    // absent.
    bool required = true;
};

bool rewriteElements(const QByteArray& startSml, const QList<Rewrite>& texts, QByteArray& out, QString& error)
{
    // GB18030 extends GBK, so it reads GBK files as they are.
    QStringDecoder decoder("GB18030");
    QStringEncoder encoder("GB18030");
    if (!decoder.isValid() || !encoder.isValid()) {
        error = QStringLiteral("this Qt has no GB18030 codec");
        return false;
    }
    QString text = decoder.decode(startSml);
    if (decoder.hasError()) {
        error = QStringLiteral("start.sml is not GBK text");
        return false;
    }
    for (const Rewrite& rewrite : texts) {
        QString missing;
        // The message lands in a local first, so an absent optional element leaves the caller's
        // error untouched.
        if (!replaceElementText(text, rewrite.name, rewrite.value, missing) && rewrite.required) {
            error = missing;
            return false;
        }
    }
    out = encoder.encode(text);
    return true;
}

bool fillAnimatedCopy(const QString& sampleDir, const QString& dir, QString& error)
{
    if (!copyTree(sampleDir, dir, error))
        return false;

    QFile sml(dir + u'/' + StartSml);
    if (!sml.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(sml.fileName());
        return false;
    }
    const QByteArray bytes = sml.readAll();
    // Closed before writeFile() replaces this same file, as some platforms refuse to replace an
    // open one.
    sml.close();
    QByteArray rewritten;
    // A cold browser engine takes seconds to its first frame; give the animations time to be seen.
    const QList<Rewrite> texts{{QStringLiteral("片头类型"), QStringLiteral("2")},
                               {QStringLiteral("片尾类型"), QStringLiteral("2")},
                               {QStringLiteral("片头关闭时间"), QStringLiteral("10"), false},
                               {QStringLiteral("片尾关闭时间"), QStringLiteral("10"), false}};
    if (!rewriteElements(bytes, texts, rewritten, error) || !writeFile(sml.fileName(), rewritten, error))
        return false;

    const QString swfDir = dir + QStringLiteral("/swf");
    // The source may have no swf folder, so it is created when needed.
    if (!QDir().mkpath(swfDir)) {
        error = QStringLiteral("cannot create %1").arg(swfDir);
        return false;
    }
    SwfAnimation intro;
    SwfAnimation outro;
    // The intro keeps the default colours; the outro gets its own so that the two can be told
    // apart on screen.
    outro.fillRgb = 0xffcc00;
    outro.backgroundRgb = 0x0c3018;
    return writeFile(swfDir + QStringLiteral("/片头动画.swf"), writeSwf(intro), error) &&
           writeFile(swfDir + QStringLiteral("/片尾动画.swf"), writeSwf(outro), error);
}

} // namespace

// Sets the same type for both and needs both elements; out is assigned only on success.
bool setIntroOutroTypes(const QByteArray& startSml, const QString& type, QByteArray& out, QString& error)
{
    return rewriteElements(startSml, {{QStringLiteral("片头类型"), type}, {QStringLiteral("片尾类型"), type}}, out,
                           error);
}

bool makeAnimatedSample(const QString& sampleDir, const QString& outDir, QString& error)
{
    if (!QFileInfo(sampleDir + u'/' + StartSml).isFile()) {
        error = QStringLiteral("no publication at %1 (no start.sml)").arg(sampleDir);
        return false;
    }
    const QFileInfo out(outDir);
    // An existing folder is deleted further down, so it must prove by its start.sml that it is a
    // publication; an unrelated folder is refused.
    if (out.exists() && !QFileInfo(outDir + u'/' + StartSml).isFile()) {
        error = QStringLiteral("%1 exists and is not a publication; not replacing it").arg(outDir);
        return false;
    }
    // cleanPath() drops a trailing slash. Without that, "/tmp/a/" would put the ".partial" folder
    // inside the target instead of beside it.
    const QString cleanOut = QDir::cleanPath(out.absoluteFilePath());
    if (cleanOut == QDir::cleanPath(QFileInfo(sampleDir).absoluteFilePath())) {
        error = QStringLiteral("output folder is the sample itself");
        return false;
    }

    // Built beside the target and swapped in whole, so a failure leaves the old result untouched.
    const QString partial = cleanOut + QStringLiteral(".partial");
    // Clears what an interrupted run left behind, which copyTree() could not overwrite.
    QDir(partial).removeRecursively();
    if (!fillAnimatedCopy(sampleDir, partial, error)) {
        QDir(partial).removeRecursively();
        return false;
    }
    // The old folder goes only once the new one is complete, and it has to go first because
    // rename() does not replace a filled folder.
    if ((out.exists() && !QDir(cleanOut).removeRecursively()) || !QDir().rename(partial, cleanOut)) {
        QDir(partial).removeRecursively();
        error = QStringLiteral("cannot replace %1").arg(cleanOut);
        return false;
    }
    return true;
}
