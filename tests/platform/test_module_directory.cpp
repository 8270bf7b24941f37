// Where the program looks for its modules: beside itself in the build tree, in its library folder once installed,
// wherever the installation was moved.
#include "ModuleDirectory.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestModuleDirectory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forLayout_data()
    {
        QTest::addColumn<QString>("buildFolder");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("expected");
        const QString installed = u"usr/lib/" FOLIO_LIBRARY_ARCHITECTURE "/folio"_qs;
        for (const QString& module : {u"webview"_qs, u"sound"_qs}) {
            const QString beside = u"usr/bin/"_qs + module;
            const QByteArray name = module.toUtf8();
            // The last column is the expected answer relative to the root, here usr/bin/webview or
            // usr/bin/sound.
            QTest::addRow("%s: build tree", name.data()) << module << QStringList{beside} << beside;
            QTest::addRow("%s: installed", name.data()) << module << QStringList{u"usr/bin"_qs, installed} << installed;
            // Neither folder exists here. The library path is still the answer, so a result does
            // not mean that the folder is there.
            QTest::addRow("%s: installed, folder missing", name.data())
                << module << QStringList{u"usr/bin"_qs} << installed;
            QTest::addRow("%s: both, the build tree wins", name.data())
                << module << QStringList{beside, installed} << beside;
        }
        // The sound module would sit in usr/bin/sound; usr/bin/webview beside the program must not
        // be taken for it.
        QTest::newRow("another module's folder does not count")
            << u"sound"_qs << QStringList{u"usr/bin/webview"_qs, installed} << installed;
    }

    void forLayout()
    {
        QFETCH(QString, buildFolder);
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        // A new root for each row keeps folders of earlier rows from deciding the result. Its
        // random location also stands for a moved installation, since the answer is expected below
        // it.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& folder : folders)
            QVERIFY(QDir(root.path()).mkpath(folder));
        QCOMPARE(programModuleDirectory(root.filePath(u"usr/bin"_qs), buildFolder), root.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(TestModuleDirectory)
#include "test_module_directory.moc"
