// start.sml bytes through loading, then every path query and attribute read the player makes, each value
// through the text-to-number conversion the screens apply.

#include "FuzzBytes.h"
#include "OutcomeCounters.h"

#include "ProjectDocument.h"
#include "TextNumber.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

struct Query {
    QString path;
    QString attribute; // empty: the node text
};

// Builds the lookups in a fixed order, because a query's index is the kind its outcome is noted
// under: node texts take 0 to 20, the sides of the places 21 to 168, the sub-menu counts 169 to
// 178 and the text style 179 to 181.
QList<Query> playerQueries()
{
    // Each prefix ends in a slash, so a node name can be appended directly.
    const QString intro = QStringLiteral("@1/@2/片头/");
    const QString menu = QStringLiteral("@1/@2/主目录/");
    const QString subMenu = QStringLiteral("@1/@2/子目录/");
    const QString page = QStringLiteral("@1/@2/内容页/");
    const QString outro = QStringLiteral("@1/@2/片尾/");

    QStringList texts;
    for (const char16_t* node : {u"作品目录", u"片头类型", u"片头关闭时间", u"片头窗口类型", u"使用片头音乐"})
        texts.append(intro + QString::fromUtf16(node));
    for (const char16_t* node : {u"使用主目录", u"主目录底图", u"在线服务使用", u"在线服务", u"主目录数量"})
        texts.append(menu + QString::fromUtf16(node));
    for (const char16_t* node : {u"运行扩展名", u"使用内容页", u"运行使用", u"播放进度"})
        texts.append(page + QString::fromUtf16(node));
    texts.append(QStringLiteral("@1/@2/@4/栏目数量"));
    for (const char16_t* node :
         {u"弹出网址使用", u"弹出网址", u"片尾类型", u"片尾关闭时间", u"片尾窗口类型", u"使用片尾音乐"})
        texts.append(outro + QString::fromUtf16(node));

    // The places are nodes asked for attributes, not text. 在线服务 under the main menu is in both
    // lists, so its text and its four sides are queried.
    QStringList places = {menu + u"在线服务", menu + u"主目录退出", subMenu + u"子目录返回", subMenu + u"子目录退出"};
    for (int entry = 1; entry <= 10; ++entry) {
        places.append(menu + u"主目录" + QString::number(entry));
        places.append(subMenu + u"子目录" + QString::number(entry));
    }
    for (int column = 1; column <= 4; ++column)
        places.append(page + u"栏目" + QString::number(column));
    for (const char16_t* node : {u"播放按钮", u"停止按钮", u"静音按钮", u"音量调节", u"音量底图", u"运行按钮",
                                 u"文本框", u"播放进度底图", u"播放进度调节"})
        places.append(page + QString::fromUtf16(node));

    QList<Query> queries;
    for (const QString& path : texts)
        queries.append({path, {}});
    // Four queries for each of the 37 places, 148 in all.
    for (const QString& path : places) {
        for (const char16_t* side : {u"左", u"顶", u"宽", u"高"})
            queries.append({path, QString::fromUtf16(side)});
    }
    // The attribute number is padded to two digits while node names are not: entry 1 asks for
    // 主目录01 here, but its place above is 主目录1.
    for (int entry = 1; entry <= 10; ++entry)
        queries.append({subMenu + u"子目录数量", QStringLiteral("主目录%1").arg(entry, 2, 10, QLatin1Char('0'))});
    for (const char16_t* name : {u"字号", u"文本颜色", u"背景颜色"})
        queries.append({page + u"正文", QString::fromUtf16(name)});
    return queries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and then shared, so an index means the same query for every input.
    static const QList<Query> queries = playerQueries();
    ProjectDocument document;
    if (!document.loadBytes(inputBytes(data, size)))
        return 0;
    for (qsizetype i = 0; i < queries.size(); ++i) {
        const Query& query = queries.at(i);
        QString value;
        const bool found = query.attribute.isEmpty() ? document.getText(query.path, value)
                                                     : document.getAttribute(query.path, query.attribute, value);
        // Each query found, and the sign of its number, is worth keeping an input for.
        const int number = found ? textToInt(value) : 0;
        // Gives 0 for not found, 1 for a negative number, 2 for zero and 3 for a positive one. A
        // found value of -5 gives 2 + 0 - 1 = 1, so a missing node never looks like a found one.
        noteOutcome(std::uint32_t(i), found ? 2 + (number > 0) - (number < 0) : 0);
    }
    return 0;
}
