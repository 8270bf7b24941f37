/*
 * Holds the fixed pixel geometry and page colours of the sample's menus and content page, and
 * writes them with labels and settings into an XML project file. The rectangle functions are plain
 * lookups; those for numbered entries and columns count from 1 and step down by a constant pitch.
 * projectFile drives the output: one ProjectWriter is passed through the section writers in a
 * fixed order, and each closes every element it opens, so the next section lands at the same
 * level. The finished text is encoded as GBK only at the end.
 */
#include "SampleLayout.h"

#include "SampleContent.h"

#include <QColor>
#include <QXmlStreamWriter>

namespace SampleLayout {

QRect mainEntry(int entry)
{
    // A pitch of 38 with a height of 34 leaves 4 pixels between entries. Entry 1 starts at 176 and
    // entry 10 at 176 + 38 * 9 = 518, level with the bottom buttons, but entries end before x =
    // 550 and those buttons start at 560.
    return {250, 176 + 38 * (entry - 1), 300, 34};
}

QRect onlineService()
{
    return {560, 534, 116, 38};
}

QRect mainExit()
{
    return {686, 534, 96, 38};
}

QRect subEntry(int entry)
{
    return {120, 112 + 40 * (entry - 1), 560, 34};
}

QRect subReturn()
{
    return {612, 535, 84, 39};
}

QRect subExit()
{
    return {702, 535, 84, 39};
}

QRect textBox()
{
    return {53, 80, 632, 435};
}

QRect column(int column)
{
    return {696, 80 + 60 * (column - 1), 96, 40};
}

QRect runButton()
{
    // Continues the 60 pixel pitch of the columns: column 4 starts at 260, so a fifth step gives
    // 320.
    return {696, 320, 96, 40};
}

QRect playButton()
{
    return {524, 536, 36, 36};
}

QRect stopButton()
{
    return {564, 536, 36, 36};
}

QRect muteButton()
{
    return {374, 534, 30, 30};
}

QRect progressTrack()
{
    return {53, 535, 300, 39};
}

QRect progressKnob()
{
    // Starts at the left end of the track and sits about centred in its height: (39 - 26) / 2 is
    // 6.5, hence 541 against the track's 535.
    return {53, 541, 13, 26};
}

QRect volumeTrack()
{
    return {416, 534, 100, 30};
}

QRect volumeKnob()
{
    return {464, 534, 10, 30};
}

QRect playerBar()
{
    // Encloses the progress track, mute button, volume track, play and stop buttons. It ends
    // before x = 606, clear of the return button at 612, so moving a control may mean resizing
    // this too.
    return {44, 528, 562, 52};
}

QString colourText(QRgb colour)
{
    // Blue goes into the high byte and red into the low one, the reverse of QRgb, and alpha is
    // dropped. The page text colour 2b, 25, 1e therefore becomes "1E252B"; zero padding keeps six
    // digits when blue is small.
    const uint value = uint(qBlue(colour)) << 16 | uint(qGreen(colour)) << 8 | uint(qRed(colour));
    return QStringLiteral("%1").arg(value, 6, 16, QLatin1Char('0')).toUpper();
}

QRgb pageTextColour()
{
    return qRgb(0x2b, 0x25, 0x1e);
}

QRgb pageBackColour()
{
    return qRgb(0xfb, 0xf7, 0xec);
}

namespace {

// A thin layer over QXmlStreamWriter that keeps the section writers short. It writes into the
// caller's string, which must outlive it, and each begin needs a matching end.
class ProjectWriter {
public:
    explicit ProjectWriter(QString* text) : m_xml(text) { m_xml.setAutoFormatting(true); }

    void begin(const QString& name) { m_xml.writeStartElement(name); }
    void end() { m_xml.writeEndElement(); }
    void text(const QString& name, const QString& value) { m_xml.writeTextElement(name, value); }

    // A place element: left, top, width, height, in the order the player reads them.
    void place(const QString& name, const QRect& rect, const QString& text = {})
    {
        m_xml.writeStartElement(name);
        m_xml.writeAttribute(QStringLiteral("左"), QString::number(rect.left()));
        m_xml.writeAttribute(QStringLiteral("顶"), QString::number(rect.top()));
        m_xml.writeAttribute(QStringLiteral("宽"), QString::number(rect.width()));
        m_xml.writeAttribute(QStringLiteral("高"), QString::number(rect.height()));
        // Without a text the element carries only its four attributes.
        if (!text.isEmpty())
            m_xml.writeCharacters(text);
        m_xml.writeEndElement();
    }

    // Valid only straight after begin, before any text or child element, because the start tag
    // must still be open.
    void attribute(const QString& name, const QString& value) { m_xml.writeAttribute(name, value); }
    void finish() { m_xml.writeEndDocument(); }

private:
    QXmlStreamWriter m_xml;
};

const QString OnlineAddress = QStringLiteral("https://www.example.com/shiciyayun/");

void writeIntro(ProjectWriter& out)
{
    out.begin(QStringLiteral("片头"));
    out.text(QStringLiteral("作品目录"), SampleContent::title());
    out.text(QStringLiteral("片头类型"), QStringLiteral("1"));
    out.text(QStringLiteral("片头关闭时间"), QStringLiteral("3"));
    out.text(QStringLiteral("片头窗口类型"), QStringLiteral("0"));
    out.text(QStringLiteral("使用片头音乐"), QStringLiteral("1"));
    out.end();
}

void writeMainMenu(ProjectWriter& out, int mainCount)
{
    out.begin(QStringLiteral("主目录"));
    out.text(QStringLiteral("使用主目录"), QStringLiteral("1"));
    out.text(QStringLiteral("主目录底图"), QStringLiteral("主目录底图.bmp"));
    out.text(QStringLiteral("在线服务使用"), QStringLiteral("1"));
    out.place(QStringLiteral("在线服务"), onlineService(), OnlineAddress);
    out.place(QStringLiteral("主目录退出"), mainExit());
    out.text(QStringLiteral("主目录数量"), QString::number(mainCount));
    for (int entry = 1; entry <= MainEntrySlots; ++entry)
        // What the picture shows is also the entry's text: a screen reader says it.
        out.place(QStringLiteral("主目录%1").arg(entry), mainEntry(entry), SampleContent::mainEntryLabel(entry));
    out.end();
}

void writeSubMenu(ProjectWriter& out, const QList<int>& subCounts)
{
    out.begin(QStringLiteral("子目录"));
    for (int entry = 1; entry <= SubEntrySlots; ++entry)
        out.place(QStringLiteral("子目录%1").arg(entry), subEntry(entry));
    out.place(QStringLiteral("子目录返回"), subReturn());
    out.place(QStringLiteral("子目录退出"), subExit());
    out.begin(QStringLiteral("子目录数量"));
    for (int entry = 1; entry <= MainEntrySlots; ++entry) {
        // Slots beyond the list get 0, so with four counts entry 5 is written as "0". The numbers
        // in these attribute names are padded to two digits, unlike those in the element names.
        const int count = entry <= subCounts.size() ? subCounts.at(entry - 1) : 0;
        out.attribute(QStringLiteral("主目录%1").arg(entry, 2, 10, QLatin1Char('0')), QString::number(count));
    }
    out.end();
    out.end();
}

void writeContentPage(ProjectWriter& out)
{
    out.begin(QStringLiteral("内容页"));
    out.begin(QStringLiteral("正文"));
    out.attribute(QStringLiteral("字号"), QStringLiteral("12"));
    out.attribute(QStringLiteral("文本颜色"), colourText(pageTextColour()));
    out.attribute(QStringLiteral("背景颜色"), colourText(pageBackColour()));
    out.end();
    out.text(QStringLiteral("运行扩展名"), QStringLiteral("html"));
    out.text(QStringLiteral("使用内容页"), QStringLiteral("1"));
    out.text(QStringLiteral("栏目数量"), QString::number(ColumnCount));
    // Ideographic spaces in a column name are removed, so they don't reach the element's text.
    for (int n = 1; n <= ColumnCount; ++n)
        out.place(QStringLiteral("栏目%1").arg(n), column(n), SampleContent::columnName(n).remove(u'　'));
    out.place(QStringLiteral("播放按钮"), playButton());
    out.place(QStringLiteral("停止按钮"), stopButton());
    out.place(QStringLiteral("静音按钮"), muteButton());
    out.place(QStringLiteral("音量调节"), volumeKnob());
    out.place(QStringLiteral("音量底图"), volumeTrack());
    out.text(QStringLiteral("运行使用"), QStringLiteral("1"));
    out.place(QStringLiteral("运行按钮"), runButton(), QStringLiteral("拓展阅读"));
    out.place(QStringLiteral("文本框"), textBox());
    out.text(QStringLiteral("播放进度"), QStringLiteral("1"));
    out.place(QStringLiteral("播放进度底图"), progressTrack());
    out.place(QStringLiteral("播放进度调节"), progressKnob());
    out.end();
}

void writeOutro(ProjectWriter& out)
{
    out.begin(QStringLiteral("片尾"));
    out.text(QStringLiteral("弹出网址使用"), QStringLiteral("0"));
    out.text(QStringLiteral("弹出网址"), OnlineAddress);
    out.text(QStringLiteral("片尾类型"), QStringLiteral("1"));
    out.text(QStringLiteral("片尾关闭时间"), QStringLiteral("3"));
    out.text(QStringLiteral("片尾窗口类型"), QStringLiteral("0"));
    out.text(QStringLiteral("使用片尾音乐"), QStringLiteral("1"));
    out.end();
}

} // namespace

QByteArray projectFile(const QList<int>& subCounts)
{
    // Declared before the writer, which keeps a pointer to it, so that it is destroyed after the
    // writer.
    QString text;
    ProjectWriter out(&text);
    out.begin(QStringLiteral("作品"));
    // Has to come first: it makes 设置 the second child of the root.
    out.text(QStringLiteral("说明"), SampleContent::description());
    // The player finds the sections below the second element of the root ("@1/@2") and reads the column
    // count by position, so 内容页 has to stay the fourth section.
    out.begin(QStringLiteral("设置"));
    writeIntro(out);
    writeMainMenu(out, int(subCounts.size()));
    writeSubMenu(out, subCounts);
    writeContentPage(out);
    writeOutro(out);
    out.end();
    out.end();
    out.finish();

    QByteArray bytes;
    // The XML declaration is added by hand because the writer is never asked to start a document.
    // Trimming drops the line breaks that auto-formatting leaves at the ends, so the declaration
    // is followed directly by the root. A character outside GBK yields an empty array, which
    // callers must treat as failure.
    if (!SampleContent::encodeGbk(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") + text.trimmed() + QLatin1Char('\n'), bytes))
        return {};
    return bytes;
}

} // namespace SampleLayout
