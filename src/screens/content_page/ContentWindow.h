#pragma once

#include "DesignWindow.h"
#include "PlayerControls.h"
#include "ReaderRoads.h"

#include <array>

class FeedbackLabel;
class MusicPlayer;
class PageTextBox;
class PictureButton;
class QLineEdit;
class QPushButton;
class Sliders;
struct ScreenContext;

// The page of one sub-menu entry: a text box with up to four columns, the music player, run, return and
// exit buttons. Loaded anew for every visit and destroyed when left.
class ContentWindow : public DesignWindow {
    Q_OBJECT
public:
    static constexpr int ColumnCount = PageColumnCount;

    ContentWindow(ScreenContext& context, QWidget* owner);

    static ContentWindow* load(ScreenContext& context, QWidget* owner);

    void creationStep();
    // Brings column "1" ... "4" on screen: text, music and run file.
    void showColumn(const QString& column);

    MusicPlayer* player() const { return m_player; }
    Sliders* sliders() const { return m_sliders; }

    // Colours are 32-bit values with red in the lowest byte.
    static int hexTextToNumber(const QString& text);

    QList<QWidget*> readingOrder() const override;

protected:
    void onFirstActivation() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showColumnText(const QString& column);
    void startColumnMusic(const QString& column);
    void chooseColumn(int number);
    void chooseColumnByKey(int number);
    void runColumnFile();
    void returnToSubMenu();
    void leave();
    void addKeys();
    void zoomText(int direction);
    // False when the page was left while one of its messages was open.
    bool placeControls();
    // "\<folder>\<main>-<sub>-<column>.<extension>", and the file it names.
    QString pageResource(const QString& folder, const QString& column, const QString& extension) const;

    ScreenContext& m_context;
    PageTextBox* m_textBox;
    std::array<PictureButton*, ColumnCount> m_columns{};
    PictureButton* m_runButton;
    PictureButton* m_returnButton;
    PictureButton* m_exitButton;
    QLineEdit* m_runFileEdit;
    QPushButton* m_fontSettingsButton;
    PlayerControls m_controls;
    MusicPlayer* m_player;
    Sliders* m_sliders;
};
