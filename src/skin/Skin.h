#pragma once

#include "Publication.h"

#include <QString>
#include <array>
#include <optional>

class DesignWindow;
class PictureButton;
class QWidget;
struct AppState;
struct Platform;

// The resource of the publication with that name; missing where nothing inside the publication has it.
Resource findResource(const Platform& platform, const QString& relative);
// The same, the checker also hearing where the name led: for resources the player hands on unread.
Resource noteResource(const Platform& platform, const QString& relative);
// Its bytes, read whole from the publication; nothing and problem set when it cannot be read within maxBytes.
QByteArray readResource(const Platform& platform, const QString& relative, qint64 maxBytes,
                        ReadProblem* problem = nullptr);

enum class PictureRole { Normal, Hot, Checked };

// Gives the file to the button's picture of that role; a missing file empties it.
void loadResourcePicture(const Platform& platform, PictureButton* button, PictureRole role, const QString& relative);
void loadResourcePicture(const Platform& platform, DesignWindow* window, const QString& relative);
// The text of the page file such as "\cug\01-01-1.cug", read with the page-text password; empty when it cannot
// be read.
QString loadPageText(const Platform& platform, const QString& relative);

// The normal and then the hot picture from "<name>-1.jpg" and "<name>-2.jpg" in "\jpg\".
void loadButtonPictures(const Platform& platform, PictureButton* button, const QString& pictureName);

// What an element's "左", "顶", "宽" and "高" attributes gave, as read; empty where one was missing.
struct PlacedValues {
    std::optional<QString> left;
    std::optional<QString> top;
    std::optional<QString> width;
    std::optional<QString> height;
};

// Places a control from the attributes of the element at path, one at a time, reporting each missing
// attribute with its code and keeping its design value.
PlacedValues placeFromElement(AppState& state, Platform& platform, QWidget* control, const QString& elementPath,
                              const std::array<QString, 4>& codes);

// Four consecutive codes such as "A019", "A020", "A021", "A022".
std::array<QString, 4> codeRun(QChar letter, int first);
