#pragma once

#include "PageIndex.h"

#include <QDialog>

class PublicationSearch;
class QLabel;
class QLineEdit;
class QListWidget;

// The find window over a screen: the reader types, the hits in every page a reader can reach are listed as they
// type, each by where it is and with the words around it; Enter or a double-click opens one, Escape closes the
// window and leaves the reader where they were. The first search starts reading the pages; the window keeps
// answering meanwhile.
class FindWindow : public QDialog {
    Q_OBJECT
public:
    // Hits listed at most; the count tells them all.
    static constexpr int MostListed = 500;

    FindWindow(PublicationSearch& search, QWidget* screen);

    // What the count line says, and what a screen reader is told.
    QString countText() const;

Q_SIGNALS:
    // The reader chose hit, found by query.
    void hitChosen(const PageHit& hit, const QString& query);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void showCount(const QString& text);
    void choose(int row);
    void tellCurrentHit();

    PublicationSearch& m_search;
    QLineEdit* m_field;
    QLabel* m_count;
    QListWidget* m_results;
    QList<PageHit> m_hits;
};
