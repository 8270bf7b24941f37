/*
 * Shows the publications of an image or archive in a modal dialog and returns the one picked. The
 * row number is the sole link between the widget and the roots: the constructor adds rows in the
 * order of the roots, and choosePublicationRoot() uses the chosen row as an index into the same
 * list. Sorting or filtering the rows would therefore open the wrong publication.
 */
#include "PublicationList.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString rowText(const PublicationRoot& root)
{
    // A title of nothing but spaces counts as missing.
    const QString title = root.title.trimmed().isEmpty() ? QStringLiteral("（无标题）") : root.title.trimmed();
    return title + u" — " + root.folder.text();
}

} // namespace

PublicationList::PublicationList(const QList<PublicationRoot>& roots, const QString& fileName, QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("选择作品"));
    auto* label =
        new QLabel(QStringLiteral("“%1”里有 %2 部作品，请选择要打开的一部：").arg(fileName).arg(roots.size()), this);
    label->setBuddy(m_list);
    m_list->setObjectName(QStringLiteral("作品列表"));
    m_list->setAccessibleName(QStringLiteral("作品"));
    m_list->setAccessibleDescription(label->text());
    for (const PublicationRoot& root : roots) {
        // Giving the list as parent both appends the row and hands over ownership of the item.
        auto* item = new QListWidgetItem(rowText(root), m_list);
        item->setToolTip(root.folder.text());
    }
    // With no roots there is no row to select and the current row stays -1, which
    // choosePublicationRoot() treats as no choice.
    m_list->setCurrentRow(0);
    connect(m_list, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* open = buttons->addButton(QStringLiteral("打开"), QDialogButtonBox::AcceptRole);
    open->setAccessibleName(QStringLiteral("打开"));
    open->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    setAccessibleName(windowTitle());
    m_list->setFocus();
}

int PublicationList::chosenRow() const
{
    return m_list->currentRow();
}

std::optional<PublicationRoot> choosePublicationRoot(const QList<PublicationRoot>& roots, const QString& fileName)
{
    PublicationList list(roots, fileName);
    // The dialog is modal and lives on the stack, so the row is read before it is destroyed.
    if (list.exec() != QDialog::Accepted || list.chosenRow() < 0)
        return std::nullopt;
    return roots.value(list.chosenRow());
}
