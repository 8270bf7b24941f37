#pragma once

#include <QLabel>

// Holds a web address; opening it is the shell's openLink.
class HyperlinkBox : public QLabel {
    Q_OBJECT
public:
    HyperlinkBox(const QString& name, const QString& address, QWidget* parent) : QLabel(address, parent)
    {
        setObjectName(name);
        setAccessibleName(name);
    }
    QString address() const { return text(); }
    void setAddress(const QString& address) { setText(address); }
};
