/*
 * Checks how the session bus probe and the settling after it deal with a bus that is absent,
 * silent or working. A private dbus-daemon, started once before the tests, gives the working
 * address, while a HungServer listens without answering. Waits on the probe are given a deadline
 * and timed, so that a hang shows up as a failure. The environment variable with the bus address
 * belongs to the whole process and is changed by two of the tests.
 */
#include "HungServer.h"
#include "SessionBusSetup.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A bus that never answers, at path.
QByteArray silentBus(const QString& path)
{
    return "unix:path=" + QFile::encodeName(path);
}

using Answer = SessionBusProbe::Answer;

// Gives a point in time and not a span, so the milliseconds count from this call and not from the
// start of the wait.
SessionBusProbe::Clock::time_point after(int milliseconds)
{
    return SessionBusProbe::Clock::now() + std::chrono::milliseconds(milliseconds);
}

} // namespace

class TestSessionBus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        // With --nofork the daemon stays the direct child of m_daemon, so killing that process
        // ends the bus. The address goes to descriptor 1, standard output, where it is read below.
        m_daemon.start(u"dbus-daemon"_qs, {u"--session"_qs, u"--nofork"_qs, u"--print-address=1"_qs,
                                           u"--address=unix:dir="_qs + m_folder.path()});
        QVERIFY2(m_daemon.waitForReadyRead(10000), "dbus-daemon (Debian: dbus-daemon) gives its address");
        // The address is printed as a line, and its newline would otherwise become part of the
        // address.
        m_busAddress = m_daemon.readLine().trimmed();
        QVERIFY(!m_busAddress.isEmpty());
    }
    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    void probeTellsWhatTheBusDid_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("answer");
        QTest::newRow("no bus named") << QByteArray() << int(Answer::Unreachable);
        QTest::newRow("no one listens") << QByteArray("unix:path=/nonexistent/bus") << int(Answer::Unreachable);
        QTest::newRow("an address of no transport") << QByteArray("nonsense:") << int(Answer::Unreachable);
        // The words silent and working are no addresses; the test replaces them with those of the
        // row's own hung server and of the daemon.
        QTest::newRow("a bus that never answers") << QByteArray("silent") << int(Answer::Pending);
        QTest::newRow("a working bus") << QByteArray("working") << int(Answer::Answered);
    }

    void probeTellsWhatTheBusDid()
    {
        QFETCH(QByteArray, address);
        QFETCH(int, answer);
        // The counter gives each row a socket path of its own, silent-1, silent-2 and so on, as
        // every row starts a server whether it uses it or not.
        const QString silentPath = m_folder.filePath(u"silent-%1"_qs.arg(++m_silentBuses));
        const HungServer silent(silentPath);
        QVERIFY(silent.listening());
        if (address == "silent")
            address = silentBus(silentPath);
        else if (address == "working")
            address = m_busAddress;
        const SessionBusProbe probe = SessionBusProbe::startAt(address);
        QElapsedTimer waited;
        waited.start();
        // Pending is only known once the deadline has passed, so that row waits just 300 ms. The
        // others may take up to 10000 ms here, but the check below still fails them from 5000 ms
        // on.
        QCOMPARE(int(probe.waitUntil(after(answer == int(Answer::Pending) ? 300 : 10000))), answer);
        // The deadline holds: a bus that never answers is not waited for past it.
        QVERIFY2(waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
    }

    void addressLeavesAutolaunchOut_data()
    {
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QByteArray>("used");
        // With autolaunch as the only entry nothing remains, and an empty address is what the
        // probe reports as Unreachable.
        QTest::newRow("autolaunch alone") << QByteArray("autolaunch:") << QByteArray();
        QTest::newRow("autolaunch after a socket")
            << QByteArray("unix:path=/run/bus;autolaunch:") << QByteArray("unix:path=/run/bus");
        QTest::newRow("a socket") << QByteArray("unix:abstract=/tmp/dbus-x,guid=1")
                                  << QByteArray("unix:abstract=/tmp/dbus-x,guid=1");
    }

    void addressLeavesAutolaunchOut()
    {
        QFETCH(QByteArray, named);
        QFETCH(QByteArray, used);
        const QByteArray kept = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", named);
        QCOMPARE(sessionBusAddress(), used);
        qputenv("DBUS_SESSION_BUS_ADDRESS", kept);
    }

    // Last: Qt keeps its default connection for the rest of the process.
    void settleClosesAHungBusToQt()
    {
        const QString hungPath = m_folder.filePath(u"hung"_qs);
        const HungServer hung(hungPath);
        QVERIFY(hung.listening());
        // start() is given no address, so the variable has to name the hung bus before the probe
        // begins.
        qputenv("DBUS_SESSION_BUS_ADDRESS", silentBus(hungPath));
        const SessionBusProbe probe = SessionBusProbe::start();
        QElapsedTimer waited;
        waited.start();
        settleSessionBus(probe, after(200));
        // The connection is asked for only after settling, because Qt would otherwise try the hung
        // bus itself; the time check covers this call too.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY(!bus.isConnected());
        QVERIFY2(waited.elapsed() < 5000, qPrintable(QString::number(waited.elapsed())));
        // What programs handed to the desktop inherit is the reader's own.
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), silentBus(hungPath));
    }

private:
    // Declared before the daemon, so it is destroyed after it and the socket's folder outlasts the
    // process.
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QByteArray m_busAddress;
    int m_silentBuses = 0;
};

QTEST_MAIN(TestSessionBus)
#include "test_session_bus.moc"
