#include "DesignWindow.h"
#include "MissedArrival.h"
#include "PictureButton.h"
#include "SpokenInterfaces.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>

namespace {

// What is passed on to the screen-reader bridge: window activations and focus changes, by object name.
QStringList told;

void record(QAccessibleEvent* event)
{
    const QString name = event->object() ? event->object()->objectName() : u"?"_qs;
    if (event->type() == QAccessible::Focus)
        told.append(u"focus "_qs + name);
    else if (event->type() == QAccessible::StateChanged &&
             static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active)
        told.append(u"active "_qs + name);
}

} // namespace

class TestMissedArrival : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installSpokenInterfaces(); }

    // The bridge turns on whenever the session bus answers: before the first window is active, or after it. Qt
    // itself tells an activation that comes after.
    void windowActiveBeforeTheBridgeIsToldAgain_data()
    {
        QTest::addColumn<bool>("activeBeforeBridge");
        QTest::addColumn<bool>("goneBeforeBridgeListens");
        QTest::addColumn<QStringList>("toldAgain");
        QTest::newRow("window active before the bridge")
            << true << false << QStringList{u"active 窗口"_qs, u"focus 按钮"_qs};
        QTest::newRow("window activated after the bridge") << false << false << QStringList();
        QTest::newRow("window gone before the bridge listens") << true << true << QStringList();
    }

    void windowActiveBeforeTheBridgeIsToldAgain()
    {
        QFETCH(bool, activeBeforeBridge);
        QFETCH(bool, goneBeforeBridgeListens);
        QFETCH(QStringList, toldAgain);
        MissedArrival arrival(&record);
        QAccessible::installActivationObserver(&arrival);
        QPointer<DesignWindow> window = new DesignWindow(u"窗口"_qs, nullptr);
        new PictureButton(u"按钮"_qs, window);
        if (activeBeforeBridge) {
            window->show();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::qWait(0); // the arrival's own focus
        }
        told.clear();
        QAccessible::setActive(true);
        QVERIFY(told.isEmpty()); // nothing before the bridge has registered
        if (goneBeforeBridgeListens)
            window->destroyWindow();
        if (!activeBeforeBridge) {
            window->show();
            QVERIFY(QTest::qWaitForWindowActive(window));
        }
        QTest::qWait(20);
        QAccessible::removeActivationObserver(&arrival);
        QAccessible::setActive(false);
        delete window.data();
        QCOMPARE(told, toldAgain);
    }
};

QTEST_MAIN(TestMissedArrival)
#include "test_missed_arrival.moc"
