#pragma once

#include <QString>

// Modal messages. Style 0 plain with an empty title, 16 critical, 48 warning.
class MessageService {
public:
    virtual ~MessageService() = default;
    // Returns when the reader has closed the message.
    virtual void showMessage(const QString& text, int style, const QString& title) = 0;
};

// The real one: a modal QMessageBox.
class QtMessageService : public MessageService {
public:
    void showMessage(const QString& text, int style, const QString& title) override;
};
