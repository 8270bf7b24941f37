/*
 * Searches again at each change of the query and once more when the page index becomes ready,
 * always with the text the field holds at that moment. The hits and the list's rows are rebuilt
 * together in one order, so a row number is also the index of its hit. An event filter on the
 * field and the list handles the keys that choose a hit or move the focus between the two.
 */
#include "FindWindow.h"

#include "PublicationSearch.h"
#include "ScreenReaderEvents.h"
#include "SpokenNotice.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

FindWindow::FindWindow(PublicationSearch& search, QWidget* screen) : QDialog(screen), m_search(search)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("查找"));
    setAccessibleName(QStringLiteral("查找"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 360);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("查找内容"));
    m_field->setAccessibleName(QStringLiteral("查找内容"));
    m_field->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("查找结果数"));
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("查找结果"));
    m_results->setAccessibleName(QStringLiteral("查找结果"));
    m_results->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_field);
    layout->addWidget(m_count);
    layout->addWidget(m_results);

    connect(m_field, &QLineEdit::textChanged, this, &FindWindow::search);
    connect(&m_search, &PublicationSearch::ready, this, &FindWindow::search);
    connect(m_results, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { choose(m_results->row(item)); });
    m_field->setFocus();
}

QString FindWindow::countText() const
{
    return m_count->text();
}

void FindWindow::search()
{
    const FoldedQuery query = foldQuery(m_field->text());
    m_results->clear();
    m_hits.clear();
    if (!query.searchable) {
        showCount(QString());
        return;
    }
    // Each change of the query comes through here until the index is ready, so start has to bear
    // repeated calls. The ready signal then runs this search again.
    if (!m_search.isReady()) {
        m_search.start();
        showCount(QStringLiteral("正在读取页面…"));
        return;
    }
    const PageIndex& index = m_search.index();
    // The limit cuts the list but not the total: 620 matches fill 500 rows, and the count line
    // gives both numbers.
    const SearchResults results = index.search(query, MostListed);
    m_hits = results.hits;
    for (const PageHit& hit : std::as_const(m_hits))
        m_results->addItem(hit.road.placeName() + u"：" + hit.context);
    QString count = results.total == 0 ? QStringLiteral("没有找到") : QStringLiteral("找到 %1 处").arg(results.total);
    if (results.total > m_hits.size())
        count += QStringLiteral("，列出前 %1 处").arg(m_hits.size());
    if (index.unopened() > 0)
        count += QStringLiteral("；%1 页无法打开").arg(index.unopened());
    showCount(count);
}

void FindWindow::showCount(const QString& text)
{
    // A count that stays the same is not spoken again while the reader types.
    if (m_count->text() == text)
        return;
    m_count->setText(text);
    SpokenNotice::announce(this, text);
}

// The list's own focus event comes after any its current hit sent, and a screen reader then stays on the list:
// the hit is told again, once the list has the focus, so that it is read with its place and context.
void FindWindow::tellCurrentHit()
{
    const int row = m_results->currentRow();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(m_results);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* hit = table && row >= 0 ? table->cellAt(row, 0) : nullptr;
    // This call was queued, so by now the focus may have moved on, or a new search may have
    // cleared the list and left no current row.
    if (!hit || !m_results->hasFocus())
        return;
    QAccessibleEvent focus(m_results, QAccessible::Focus);
    // List items are no QObjects, so the event names the list and points to the hit by its child
    // index.
    focus.setChild(list->indexOfChild(hit));
    ScreenReaderEvents::send(focus);
}

void FindWindow::choose(int row)
{
    // Row 0 comes from the field even when nothing was found, and the list gives -1 when it has no
    // current row; the window then stays open.
    if (row < 0 || row >= m_hits.size())
        return;
    // The signal passes references, so it is given local copies that no longer depend on this
    // window's list or field.
    const PageHit hit = m_hits[row];
    const QString query = m_field->text();
    // Closing comes first, so that the modal window is out of the way when the hit is opened.
    // Delete-on-close takes effect only later, from the event loop, so the signal can still be
    // sent from here.
    accept();
    Q_EMIT hitChosen(hit, query);
}

bool FindWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Told once the focus event the list sends after this one has gone out.
    if (watched == m_results && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(this, &FindWindow::tellCurrentHit, Qt::QueuedConnection);
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_field) {
        if (enter) {
            choose(0);
            return true;
        }
        if (key == Qt::Key_Down && m_results->count() > 0) {
            // Taking the focus queues tellCurrentHit, which runs only after the next line has made
            // the first hit current.
            m_results->setFocus(Qt::TabFocusReason);
            m_results->setCurrentRow(0);
            return true;
        }
    } else if (watched == m_results) {
        if (enter) {
            choose(m_results->currentRow());
            return true;
        }
        // Up from the first hit goes back to the query.
        if (key == Qt::Key_Up && m_results->currentRow() <= 0) {
            // A current row of -1 leads here too, so Up also works when no hit is selected.
            m_field->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
