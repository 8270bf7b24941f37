#pragma once

#include <QString>

// Modal messages. Style 0 plain, 16 critical, 48 warning; no title gives a blank one.
class MessageService {
public:
    virtual ~MessageService() = default;
    // Returns when the reader has closed the message. The event loop runs meanwhile.
    virtual void showMessage(const QString& text, int style, const QString& title) = 0;
    // A question with the answers yes and no, no title; true for yes. Closing it answers no, and so does a
    // service that shows nothing.
    virtual bool askQuestion(const QString&) { return false; }
};

// The real one: a modal QMessageBox over the window in front.
class QtMessageService : public MessageService {
public:
    void showMessage(const QString& text, int style, const QString& title) override;
    bool askQuestion(const QString& text) override;

    // The title a box gets: X11 would fill an empty one with the application's name.
    static QString shownTitle(const QString& title);
};
