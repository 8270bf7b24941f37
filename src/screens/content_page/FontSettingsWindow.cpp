/*
 * Builds a small fixed-size form of captions, edit boxes and two buttons, placed by hand in pixel
 * coordinates. The constructor creates the children through one helper template, and Qt's parent
 * link makes the window their owner. The static loader creates the window on the heap and shows
 * it.
 */
#include "FontSettingsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Control needs a constructor taking (text, parent), which QLabel, QLineEdit and QPushButton
// share; for an edit box the text is its starting content.
template <typename Control> Control* place(QWidget* parent, const QString& name, const QString& text, QRect where)
{
    auto* control = new Control(text, parent);
    control->setObjectName(name);
    control->setGeometry(where);
    return control;
}

} // namespace

FontSettingsWindow::FontSettingsWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("FontSettingsWindow"));
    // With no parent to delete it, the window frees itself on close. It must therefore be created
    // with new, and the pointer from load() dangles once the window has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("字体设置"));
    setFixedSize(363, 150);
    place<QLabel>(this, QStringLiteral("标签1"), QStringLiteral("字体名称:"), {8, 8, 56, 24});
    place<QLineEdit>(this, QStringLiteral("字体名称编辑框"), QString(), {64, 10, 44, 20});
    place<QLabel>(this, QStringLiteral("标签2"), QStringLiteral("字体大小:"), {120, 12, 64, 16});
    place<QLineEdit>(this, QStringLiteral("字体大小编辑框"), QString(), {176, 9, 44, 20});
    place<QLabel>(this, QStringLiteral("标签4"), QStringLiteral("效果:"), {232, 8, 32, 24});
    place<QLineEdit>(this, QStringLiteral("效果编辑框"), QString(), {280, 9, 44, 20});
    place<QLabel>(this, QStringLiteral("标签3"), QStringLiteral("纵向偏移:"), {8, 40, 64, 24});
    place<QLineEdit>(this, QStringLiteral("纵向偏移值编辑框"), QString(), {64, 41, 44, 20});
    place<QLabel>(this, QStringLiteral("标签5"), QStringLiteral("文本颜色:"), {122, 45, 56, 16});
    place<QLineEdit>(this, QStringLiteral("文本颜色编辑框"), QString(), {179, 42, 44, 20});
    place<QPushButton>(this, QStringLiteral("默认字体超级按钮"), QStringLiteral("默认字体"), {85, 87, 80, 24});
    place<QPushButton>(this, QStringLiteral("置默认字体超级按钮"), QStringLiteral("置字体"), {201, 87, 80, 24});
}

FontSettingsWindow* FontSettingsWindow::load()
{
    auto* window = new FontSettingsWindow;
    window->show();
    return window;
}
