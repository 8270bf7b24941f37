#pragma once

#include <QColor>
#include <QDomDocument>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

struct AppState;

// A publication folder for one test: a start.sml that starts complete and that the test edits by path,
// and pictures as solid colours.
class TestPublication {
public:
    TestPublication();

    QString path() const { return m_dir.path(); }

    // Paths are plain element names below the common element, e.g. "主目录/主目录数量".
    void setText(const QString& path, const QString& text);
    void setAttribute(const QString& path, const QString& name, const QString& value);
    void removeAttribute(const QString& path, const QString& name);
    // The four place attributes 左, 顶, 宽 and 高.
    void setPlace(const QString& path, QRect place);
    void remove(const QString& path);

    // The document itself, for edits the helpers above do not cover.
    QDomDocument& document() { return m_document; }

    // Writes start.sml as GBK with its declaration.
    void writeStartSml() const;
    // Writes start.sml and loads it as the document of state.
    bool loadInto(AppState& state) const;
    void writeRaw(const QString& relative, const QByteArray& bytes) const;
    // A picture of one colour; the format follows the extension (.bmp or .jpg).
    void addPicture(const QString& relative, QColor colour, QSize size = QSize(8, 8)) const;
    QString file(const QString& relative) const;

private:
    QDomElement element(const QString& path) const;

    QTemporaryDir m_dir;
    QDomDocument m_document;
};
