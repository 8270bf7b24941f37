// The list of the publications one image holds, driven by keys in its own modal loop as a reader meets it.
#include "PublicationList.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

namespace {

// The second title is two spaces, which rows() expects to see shown as （无标题）, so a title of blanks
// counts as no title. The folders all differ, because byKeys() tells by the folder which root came
// back.
const QList<PublicationRoot> Roots{{PublicationPath::fromText(u"卷一/atlas"_qs), u"世界地图集"_qs},
                                   {PublicationPath::fromText(u"卷二"_qs), u"  "_qs},
                                   {PublicationPath::fromText(u"卷三/词典"_qs), u"汉语词典"_qs}};

} // namespace

class TestPublicationList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rows()
    {
        PublicationList list(Roots, u"discs.iso"_qs);
        auto* rows = list.findChild<QListWidget*>(u"作品列表"_qs);
        QVERIFY(rows);
        QCOMPARE(rows->count(), 3);
        QCOMPARE(rows->item(0)->text(), u"世界地图集 — 卷一/atlas"_qs);
        QCOMPARE(rows->item(1)->text(), u"（无标题） — 卷二"_qs);
        // The first row is current before any key is pressed, which is why a lone Enter in
        // byKeys() gives index 0.
        QCOMPARE(rows->currentRow(), 0);
        QCOMPARE(rows->accessibleName(), u"作品"_qs);
        QVERIFY(rows->accessibleDescription().contains(u"discs.iso"_qs));
        QCOMPARE(list.accessibleName(), list.windowTitle());
    }

    void byKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("chosen"); // -1: none
        QTest::newRow("Enter opens the first") << QList<int>{Qt::Key_Return} << 0;
        QTest::newRow("keypad Enter") << QList<int>{Qt::Key_Enter} << 0;
        QTest::newRow("Down, Enter") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 1;
        QTest::newRow("Down past the last stays on it")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return} << 2;
        QTest::newRow("Up from the first stays on it") << QList<int>{Qt::Key_Up, Qt::Key_Return} << 0;
        QTest::newRow("End, Enter") << QList<int>{Qt::Key_End, Qt::Key_Return} << 2;
        QTest::newRow("Escape chooses none") << QList<int>{Qt::Key_Escape} << -1;
        QTest::newRow("Escape after moving") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << -1;
    }

    void byKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, chosen);
        // This start value matches no expected name, so the comparison below fails if the timer
        // finds no modal list or nothing has the focus.
        QString focused = u"nothing"_qs;
        // The keys go to whatever holds the focus once the modal list runs its own loop.
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            (void)QTest::qWaitForWindowActive(dialog);
            if (QApplication::focusWidget())
                focused = QApplication::focusWidget()->objectName();
            // The focus is looked up anew for each key, since a key may move it or close the list;
            // with no focus widget the key goes to the dialog itself.
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key(key));
            // A list still open here fails the row instead of hanging it.
            if (QApplication::activeModalWidget() == dialog)
                dialog->close();
        });
        // This call blocks in the list's own loop, so the timer has to be armed before it; the
        // keys are sent from inside that loop.
        const std::optional<PublicationRoot> root = choosePublicationRoot(Roots, u"discs.iso"_qs);
        QCOMPARE(focused, u"作品列表"_qs);
        // For -1 the expectation is an empty result. A root returned against it fails here, so
        // Roots is not indexed with -1 below.
        QCOMPARE(root.has_value(), chosen >= 0);
        if (root)
            QCOMPARE(root->folder, Roots[chosen].folder);
    }
};

QTEST_MAIN(TestPublicationList)
#include "test_publication_list.moc"
