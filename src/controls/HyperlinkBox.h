#pragma once

#include <QWidget>

// Holds a web address; opening it is the shell's openLink. Never shown, so it keeps the address to itself:
// a label's text would tell the screen-reader bridge, and start it, while the start window is being built.
class HyperlinkBox : public QWidget {
    Q_OBJECT
public:
    HyperlinkBox(const QString& name, const QString& address, QWidget* parent) : QWidget(parent), m_address(address)
    {
        setObjectName(name);
    }
    QString address() const { return m_address; }
    void setAddress(const QString& address) { m_address = address; }

private:
    QString m_address;
};
