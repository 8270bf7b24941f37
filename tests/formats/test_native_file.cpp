#include "NativeFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestNativeFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whole or nothing: a missing file, a folder, a FIFO (never waited on) and a file over the limit give none.
    void readWhole()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("退出按钮-1.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("exact") == 5);
        file.close();
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600) == 0);
        QCOMPARE(readWholeFile(file.fileName()), QByteArray("exact"));
        QCOMPARE(readWholeFile(file.fileName(), 5), QByteArray("exact"));
        QVERIFY(readWholeFile(file.fileName(), 4).isEmpty());
        QVERIFY(readWholeFile(dir.filePath(QStringLiteral("none"))).isEmpty());
        QVERIFY(readWholeFile(dir.path()).isEmpty());
        QVERIFY(readWholeFile(dir.filePath(QStringLiteral("fifo"))).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNativeFile)
#include "test_native_file.moc"
