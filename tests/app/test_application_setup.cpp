#include "ApplicationSetup.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>

// Messages are Chinese whatever the desktop's language: their standard buttons too.
class TestApplicationSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { prepareApplication(); }

    void standardButtonsReadInChinese_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK of every message") << QMessageBox::Ok << u"确定"_qs;
        QTest::newRow("yes of the question") << QMessageBox::Yes << u"是"_qs;
        QTest::newRow("no of the question") << QMessageBox::No << u"否"_qs;
    }

    void standardButtonsReadInChinese()
    {
        QFETCH(QMessageBox::StandardButton, button);
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Critical, QString(), u"导入SML树失败"_qs, button);
        // Without the mnemonic, as a screen reader says it: "是(&Y)" is heard as "是(Y)".
        const QString shown = box.button(button)->text().remove(u'&');
        QVERIFY2(shown.startsWith(text), qPrintable(shown));
    }
};

QTEST_MAIN(TestApplicationSetup)
#include "test_application_setup.moc"
