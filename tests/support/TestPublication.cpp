/*
 * Keeps start.sml as a DOM document and writes it on demand into a temporary folder that
 * disappears with the object. The edit helpers find their node through element() and change memory
 * only. writeStartSml, or loadInto which calls it, turns the document into a file, so later edits
 * need another write before they count. writeRaw and addPicture bypass the document and put their
 * files into the folder at once.
 */
#include "TestPublication.h"

#include "AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringEncoder>

namespace {

// A publication in which every node the player reads is present.
const char* const CompleteStartSml = R"(<作品><说明>测试作品</说明><设置>
<片头><作品目录>测试</作品目录><片头类型>0</片头类型><片头关闭时间>0.05</片头关闭时间><片头窗口类型>0</片头窗口类型><使用片头音乐>1</使用片头音乐></片头>
<主目录><使用主目录>1</使用主目录><主目录底图>主目录底图</主目录底图><在线服务使用>1</在线服务使用>
<在线服务 左="540" 顶="520" 宽="110" 高="30">在线服务</在线服务><主目录退出 左="690" 顶="510" 宽="70" 高="50"/>
<主目录数量>4</主目录数量>
<主目录1 左="60" 顶="60" 宽="290" 高="41"/><主目录2 左="60" 顶="110" 宽="290" 高="41"/>
<主目录3 左="60" 顶="160" 宽="290" 高="41"/><主目录4 左="60" 顶="210" 宽="290" 高="41"/>
<主目录5 左="60" 顶="260" 宽="290" 高="41"/><主目录6 左="60" 顶="310" 宽="290" 高="41"/>
<主目录7 左="60" 顶="360" 宽="290" 高="41"/><主目录8 左="60" 顶="410" 宽="290" 高="41"/>
<主目录9 左="60" 顶="460" 宽="290" 高="41"/><主目录10 左="60" 顶="510" 宽="290" 高="41"/></主目录>
<子目录>
<子目录1 左="40" 顶="80" 宽="500" 高="40"/><子目录2 左="40" 顶="125" 宽="500" 高="40"/>
<子目录3 左="40" 顶="170" 宽="500" 高="40"/><子目录4 左="40" 顶="215" 宽="500" 高="40"/>
<子目录5 左="40" 顶="260" 宽="500" 高="40"/><子目录6 左="40" 顶="305" 宽="500" 高="40"/>
<子目录7 左="40" 顶="350" 宽="500" 高="40"/><子目录8 左="40" 顶="395" 宽="500" 高="40"/>
<子目录9 左="40" 顶="440" 宽="500" 高="40"/><子目录10 左="40" 顶="485" 宽="500" 高="40"/>
<子目录返回 左="610" 顶="540" 宽="80" 高="38"/><子目录退出 左="700" 顶="540" 宽="90" 高="38"/>
<子目录数量 主目录01="3" 主目录02="7" 主目录03="2" 主目录04="10"/></子目录>
<内容页><正文 字号="12" 文本颜色="000000" 背景颜色="FFFFFF"/><运行扩展名>avi</运行扩展名><使用内容页>1</使用内容页>
<栏目数量>4</栏目数量>
<栏目1 左="690" 顶="80" 宽="100" 高="40"/><栏目2 左="690" 顶="140" 宽="100" 高="40"/>
<栏目3 左="690" 顶="200" 宽="100" 高="40"/><栏目4 左="690" 顶="260" 宽="100" 高="40"/>
<播放按钮 左="558" 顶="530" 宽="40" 高="40"/><停止按钮 左="598" 顶="530" 宽="40" 高="40"/>
<静音按钮 左="374" 顶="534" 宽="30" 高="30"/><音量调节 左="464" 顶="534" 宽="10" 高="30"/>
<音量底图 左="416" 顶="534" 宽="100" 高="30"/><运行使用>1</运行使用><运行按钮 左="692" 顶="320" 宽="104" 高="40"/>
<文本框 左="53" 顶="80" 宽="632" 高="435"/><播放进度>1</播放进度>
<播放进度底图 左="53" 顶="535" 宽="300" 高="39"/><播放进度调节 左="53" 顶="541" 宽="13" 高="26"/></内容页>
<片尾><弹出网址使用>0</弹出网址使用><弹出网址>https://example.org/bye</弹出网址><片尾类型>1</片尾类型>
<片尾关闭时间>3</片尾关闭时间><片尾窗口类型>0</片尾窗口类型><使用片尾音乐>1</使用片尾音乐></片尾>
</设置></作品>)";

} // namespace

TestPublication::TestPublication()
{
    m_document.setContent(QString::fromUtf8(CompleteStartSml));
}

// Walks down from the 设置 element one name at a time: "内容页/正文" takes the first child 内容页 and then
// its first child 正文. An empty path gives 设置 itself. A step that is not found gives a null
// element, on which Qt's attribute setters and removers do nothing, so a mistyped path in
// setAttribute, setPlace or removeAttribute changes nothing and raises no error.
QDomElement TestPublication::element(const QString& path) const
{
    QDomElement current = m_document.documentElement().firstChildElement(QStringLiteral("设置"));
    for (const QString& step : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (current.isNull())
            break;
        current = current.firstChildElement(step);
    }
    return current;
}

void TestPublication::setText(const QString& path, const QString& text)
{
    QDomElement target = element(path);
    if (target.isNull()) {
        // Create the node below its section.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Only the last step of a path is created. For "片尾/新" the parent is 片尾, which must already
        // exist, and 新 is appended to it.
        QDomElement parent = element(path.left(slash));
        target = m_document.createElement(path.mid(slash + 1));
        parent.appendChild(target);
    }
    // Clears the old text but stops at the first child element, so a section keeps its nested
    // elements when its own text is replaced. On a leaf such as 主目录数量 the loop removes the "4" and
    // leaves the node empty.
    while (target.hasChildNodes()) {
        if (target.firstChild().isElement())
            break;
        target.removeChild(target.firstChild());
    }
    // The new text goes in front of the remaining child elements; with no child left, firstChild()
    // is null and the text becomes the only child.
    target.insertBefore(m_document.createTextNode(text), target.firstChild());
}

void TestPublication::setAttribute(const QString& path, const QString& name, const QString& value)
{
    element(path).setAttribute(name, value);
}

void TestPublication::setPlace(const QString& path, QRect place)
{
    setAttribute(path, QStringLiteral("左"), QString::number(place.left()));
    setAttribute(path, QStringLiteral("顶"), QString::number(place.top()));
    setAttribute(path, QStringLiteral("宽"), QString::number(place.width()));
    setAttribute(path, QStringLiteral("高"), QString::number(place.height()));
}

void TestPublication::removeAttribute(const QString& path, const QString& name)
{
    element(path).removeAttribute(name);
}

void TestPublication::remove(const QString& path)
{
    QDomElement target = element(path);
    // Removing a node takes everything below it along. A path that is not there is accepted, so a
    // test may remove a node twice.
    if (!target.isNull())
        target.parentNode().removeChild(target);
}

void TestPublication::writeStartSml() const
{
    // GB18030 extends GBK, so characters that GBK has come out as the declaration in the next line
    // announces.
    QStringEncoder gbk("GB18030");
    // An indent of -1 adds no white space, so the values reach the file exactly as the test set
    // them. The document starts without a declaration of its own, which is why one is put in front
    // here.
    const QString text = u"<?xml version=\"1.0\" encoding=\"GBK\"?>\n" + m_document.toString(-1);
    writeRaw(QStringLiteral("start.sml"), gbk.encode(text));
}

bool TestPublication::loadInto(AppState& state) const
{
    // The file is written anew on each call, so the state is loaded with all edits made so far.
    writeStartSml();
    return state.document.load(file(QStringLiteral("start.sml")));
}

void TestPublication::writeRaw(const QString& relative, const QByteArray& bytes) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // WriteOnly truncates, so writing the same file again replaces its former content entirely.
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
}

void TestPublication::addPicture(const QString& relative, QColor colour, QSize size) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The format has no alpha channel, so the picture is opaque whatever alpha the colour has. A
    // .jpg is lossy, so the colour read back from it can differ slightly.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
}

QString TestPublication::file(const QString& relative) const
{
    return m_dir.filePath(relative);
}
