/*
 * Connects resource names in the publication with the controls that show them, and places controls
 * from the project document. Names are resolved by findResource(); pictures then pass through
 * loadPicture(), which reads at once or queues the work with the gathering PictureBatch, and end
 * in a button or window setter. Page texts are read at once and decoded. Where an observer exists,
 * the picture and page loaders tell it first what the name resolved to and then what was loaded.
 */
#include "Skin.h"

#include "AppState.h"
#include "DesignPlace.h"
#include "DesignWindow.h"
#include "ErrorReport.h"
#include "PageText.h"
#include "PictureBatch.h"
#include "PictureButton.h"
#include "PictureDecoder.h"
#include "Platform.h"
#include "Publication.h"
#include "PublicationPicture.h"
#include "ResourceObserver.h"
#include "TextNumber.h"

#include <QWidget>

Resource findResource(const Platform& platform, const QString& relative)
{
    const PublicationPath path = PublicationPath::fromResourceName(relative);
    // Without a publication the result still carries the path, so a caller or the observer can
    // tell which name was asked for.
    if (!platform.publication) {
        Resource missing;
        missing.path = path;
        return missing;
    }
    return platform.publication->find(path);
}

Resource noteResource(const Platform& platform, const QString& relative)
{
    const Resource resource = findResource(platform, relative);
    if (platform.observer)
        platform.observer->resourceResolved(resource);
    return resource;
}

QByteArray readResource(const Platform& platform, const QString& relative, qint64 maxBytes, ReadProblem* problem)
{
    const Resource resource = findResource(platform, relative);
    // The observer is not told here; a caller that wants it told does so itself, as readMovie()
    // does.
    if (!platform.publication) {
        if (problem)
            *problem = ReadProblem::Missing;
        return {};
    }
    return platform.publication->read(resource, maxBytes, problem);
}

namespace {

// Hands the bytes of the picture resource (none where the publication holds no such picture) to set, the checker
// hearing where the name led before and what was loaded after; read now, or with the batch gathering loads.
void loadPicture(const Platform& platform, const QString& relative,
                 std::function<void(const Resource&, const QByteArray&)> set)
{
    const Resource resource = findResource(platform, relative);
    // The resolved resource is copied into the callback, but platform is held by reference and
    // must outlive a batch that queues it. Reporting the name here, not at the lookup, keeps both
    // reports of one picture together when several loads are queued.
    auto handOut = [&platform, resource, set = std::move(set)](const QByteArray& bytes) {
        if (platform.observer)
            platform.observer->resourceResolved(resource);
        set(resource, bytes);
    };
    if (PictureBatch* batch = PictureBatch::gathering(platform)) {
        batch->add(resource, std::move(handOut));
        return;
    }
    handOut(platform.publication ? readPicture(*platform.publication, resource) : QByteArray());
}

} // namespace

void loadResourcePicture(const Platform& platform, PictureButton* button, PictureRole role, const QString& relative)
{
    // In a batch this runs only when the batch ends, so the button must live until then.
    loadPicture(platform, relative, [&platform, button, role](const Resource& resource, const QByteArray& bytes) {
        switch (role) {
        case PictureRole::Normal:
            button->setNormalPicture(bytes);
            break;
        case PictureRole::Hot:
            button->setHotPicture(bytes);
            break;
        case PictureRole::Checked:
            button->setCheckedPicture(bytes);
            break;
        }
        if (platform.observer) {
            // The slot is fetched after the setter has run, so the observer sees the new picture.
            const PictureSlot& picture = role == PictureRole::Normal ? button->normalSlot()
                                         : role == PictureRole::Hot  ? button->hotSlot()
                                                                     : button->checkedSlot();
            platform.observer->pictureLoaded(button, resource, picture);
        }
    });
}

void loadResourcePicture(const Platform& platform, DesignWindow* window, const QString& relative)
{
    loadPicture(platform, relative, [&platform, window](const Resource& resource, const QByteArray& bytes) {
        window->setBackgroundPicture(bytes);
        if (platform.observer)
            platform.observer->pictureLoaded(window, resource, window->backgroundSlot());
    });
}

QString loadPageText(const Platform& platform, const QString& relative)
{
    const Resource resource = findResource(platform, relative);
    if (platform.observer)
        platform.observer->resourceResolved(resource);
    // Stays Missing without a publication, which skips decoding and returns an empty text. With
    // one it starts at None, and decoding goes ahead unless read() reports a problem.
    ReadProblem problem = ReadProblem::Missing;
    QByteArray bytes;
    if (platform.publication) {
        problem = ReadProblem::None;
        bytes = platform.publication->read(resource, MaxPageFileBytes, &problem);
    }
    // Final for a failed read: TooLarge, or Missing for every other problem. After a good read it
    // is only the starting value handed to readPageEntryFromBytes().
    PageFileStatus status = problem == ReadProblem::TooLarge ? PageFileStatus::TooLarge : PageFileStatus::Missing;
    QString text;
    if (problem == ReadProblem::None)
        text = decodePageText(readPageEntryFromBytes(bytes, platform.settings.pageTextPassword, status));
    if (platform.observer)
        platform.observer->pageRead(resource, status, text);
    return text;
}

void loadButtonPictures(const Platform& platform, PictureButton* button, const QString& pictureName)
{
    loadResourcePicture(platform, button, PictureRole::Normal, u"\\jpg\\" + pictureName + u"-1.jpg");
    loadResourcePicture(platform, button, PictureRole::Hot, u"\\jpg\\" + pictureName + u"-2.jpg");
}

PlacedValues placeFromElement(AppState& state, Platform& platform, QWidget* control, const QString& elementPath,
                              const std::array<QString, 4>& codes)
{
    const std::array<QString, 4>& names = placeAttributes();
    PlacedValues values;
    // These pointers, the fields below and the codes share one order: left, top, width, height.
    // placeAttributes() must keep to it, or a value lands in the wrong field. With codes from
    // A019, a missing width reports A021.
    std::optional<QString>* outputs[4] = {&values.left, &values.top, &values.width, &values.height};
    for (int i = 0; i < 4; ++i) {
        QString text;
        if (!state.document.getAttribute(elementPath, names[i], text)) {
            errorReport(platform, codes[i]);
            continue;
        }
        *outputs[i] = text;
        // Set as given, whatever its size: the formulas read the place back.
        const int number = textToInt(text);
        // The place is fetched anew for each attribute and one field replaced, so the others keep
        // their earlier or design values. A left of "120" changes only left.
        DesignPlace place = designPlace(control);
        int* const fields[4] = {&place.left, &place.top, &place.width, &place.height};
        *fields[i] = number;
        setDesignPlace(control, place);
    }
    return values;
}

std::array<QString, 4> codeRun(QChar letter, int first)
{
    std::array<QString, 4> codes;
    // Pads the number to three digits: 'E' and 42 give E042, E043, E044 and E045.
    for (int i = 0; i < 4; ++i)
        codes[i] = letter + QStringLiteral("%1").arg(first + i, 3, 10, QLatin1Char('0'));
    return codes;
}
