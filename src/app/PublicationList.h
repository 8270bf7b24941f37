#pragma once

#include "Publication.h"

#include <QDialog>

#include <optional>

class QListWidget;

// The publications one image or archive holds, for the reader to pick one: each row its title and its folder.
// Up and Down move, Enter opens the row, Escape closes without a choice. The first row arrives focused.
class PublicationList : public QDialog {
    Q_OBJECT
public:
    PublicationList(const QList<PublicationRoot>& roots, const QString& fileName, QWidget* parent = nullptr);

    // The row open or last opened; meaningful once the dialog was accepted.
    int chosenRow() const;

private:
    QListWidget* m_list;
};

// Shows the list modally; nothing when the reader closed it without a choice.
std::optional<PublicationRoot> choosePublicationRoot(const QList<PublicationRoot>& roots, const QString& fileName);
