#pragma once

#include "AppState.h"
#include "DesignWindow.h"
#include "FeedbackLabel.h"
#include "MediaService.h"
#include "MessageService.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "Publication.h"
#include "ScreenContext.h"
#include "ShellService.h"
#include "VolumeService.h"

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

// One ordered record of every platform call the doubles below see, so tests can assert the order of
// messages, shell calls and media calls together.
struct CallLog {
    QStringList calls;
    void add(const QString& call) { calls.append(call); }
    // Only the calls that start with prefix, e.g. "message" or "mp3Play".
    QStringList only(const QString& prefix) const
    {
        QStringList kept;
        for (const QString& call : calls)
            if (call.startsWith(prefix))
                kept.append(call);
        return kept;
    }
    void clear() { calls.clear(); }
};

struct RecordedMessage {
    QString text;
    int style;
    QString title;
};

// Records every message. By default a message returns at once; like the real modal box, it can instead
// run the event loop while it is open, so timers, progress reports and clicks run during it.
class RecordingMessages : public MessageService {
public:
    explicit RecordingMessages(CallLog& log) : m_log(log) {}
    void showMessage(const QString& text, int style, const QString& title) override;
    // Logged as "question <text>"; answers with the next of answers, no once they are used up.
    bool askQuestion(const QString& text) override;
    // The codes of the error reports, in order.
    QStringList codes() const;
    // Each message stays open this long, or until closeWhen holds; 0 returns at once.
    void stayOpen(int milliseconds, std::function<bool()> closeWhen = {})
    {
        m_openMilliseconds = milliseconds;
        m_closeWhen = std::move(closeWhen);
    }
    // Runs once, inside the event loop of the next message, right after it opens.
    void whileNextOpen(std::function<void()> action) { m_whileOpen = std::move(action); }

    QList<RecordedMessage> messages;
    QList<bool> answers; // the reader's answers to the next questions, in order
    int open = 0;        // messages open now

private:
    void runModalLoop();

    CallLog& m_log;
    int m_openMilliseconds = 0;
    std::function<bool()> m_closeWhen;
    std::function<void()> m_whileOpen;
};

class RecordingShell : public ShellService {
public:
    explicit RecordingShell(CallLog& log) : m_log(log) {}
    void runProgram(const PublicationPath& path) override { m_log.add(u"runProgram " + path.text()); }
    void shellOpen(const PublicationPath& path) override { m_log.add(u"shellOpen " + path.text()); }
    void openLink(const QString& address) override { m_log.add(u"openLink " + address); }

private:
    CallLog& m_log;
};

// Media whose state the test sets and whose progress reports the test raises.
class ScriptedMedia : public MediaService {
public:
    explicit ScriptedMedia(CallLog& log) : m_log(log) {}
    void mp3Play(const MediaSource& source, int percent, QObject* receiver) override
    {
        m_log.add(QStringLiteral("mp3Play %1 %2").arg(source.key).arg(percent));
        this->receiver = qobject_cast<FeedbackLabel*>(receiver);
        state = stateAfterPlay;
    }
    void mp3Pause() override
    {
        m_log.add(QStringLiteral("mp3Pause"));
        if (state == 1)
            state = -1;
    }
    void mp3Resume() override
    {
        m_log.add(QStringLiteral("mp3Resume"));
        if (state == -1)
            state = 1;
    }
    int mp3State() override { return state; }
    void musicPlay(int mode, const MediaSource& source) override
    {
        m_log.add(QStringLiteral("musicPlay %1 %2").arg(mode).arg(source.key));
    }
    void musicStop() override
    {
        m_log.add(QStringLiteral("musicStop"));
        state = 0;
    }
    // Raises the receiver's feedback event as the real service does from the UI thread.
    void report(int percent)
    {
        if (receiver)
            receiver->raiseFeedback(percent, 0);
    }

    int state = 0;
    int stateAfterPlay = 1; // 0 plays a file that cannot be played
    QPointer<FeedbackLabel> receiver;

private:
    CallLog& m_log;
};

class ScriptedVolume : public VolumeService {
public:
    explicit ScriptedVolume(CallLog& log) : m_log(log) {}
    int volumeOpen(int mode) override
    {
        m_log.add(QStringLiteral("volumeOpen %1").arg(mode));
        return openResult;
    }
    void volumeSet(int left, int right) override { m_log.add(QStringLiteral("volumeSet %1 %2").arg(left).arg(right)); }
    void volumeMute(bool on) override
    {
        m_log.add(on ? QStringLiteral("volumeMute on") : QStringLiteral("volumeMute off"));
    }
    void volumeClose(int mode) override { m_log.add(QStringLiteral("volumeClose %1").arg(mode)); }

    int openResult = 1;

private:
    CallLog& m_log;
};

class RecordingProcess : public ProcessControl {
public:
    explicit RecordingProcess(CallLog& log) : m_log(log) {}
    void endProcess() override
    {
        m_log.add(QStringLiteral("endProcess"));
        m_ended = true;
    }
    bool hasEnded() const override { return m_ended; }

private:
    CallLog& m_log;
    bool m_ended = false;
};

// A platform of recorders over a publication folder, with the state and context the screens share.
struct TestPlatform {
    explicit TestPlatform(const QString& folder);
    ~TestPlatform();

    QString folder; // the publication's, to name its files in expectations
    CallLog log;
    RecordingMessages messages{log};
    RecordingShell shell{log};
    ScriptedMedia media{log};
    ScriptedVolume volume{log};
    RecordingProcess process{log};
    std::unique_ptr<Publication> publication; // the folder, opened when the platform is made
    Platform platform;
    AppState state;
    ScreenContext context{state, platform, nullptr};

    // A plain window standing in for the start window, which the other screens own and show again.
    DesignWindow* standInMainMenu();
};

// The window once its first activation has run, or null when it never came.
template <typename Window> Window* activated(Window* window)
{
    return QTest::qWaitFor([window] { return window->firstActivationDone(); }) ? window : nullptr;
}

// The top-level window of that class that is shown or about to be, skipping one being destroyed.
template <typename Window> Window* liveWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<Window*>(window);
        if (!found)
            continue;
        if constexpr (requires { found->isBeingDestroyed(); }) {
            if (found->isBeingDestroyed())
                continue;
        }
        return found;
    }
    return nullptr;
}
