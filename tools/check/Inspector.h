#pragma once

#include "Finding.h"
#include "PageText.h"
#include "Publication.h"

#include <QFuture>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class PictureSlot;
#include <optional>

class XmlDocument;
struct XmlElementPlace;
struct XmlElementPlace;
struct PlayerSettings;

// Turns what the screens do while they are walked into findings on the road being walked: the codes they
// report with the query that failed, and every resource they read, judged with the player's own readers.
class Inspector {
public:
    Inspector(const Publication& publication, const PlayerSettings& settings, const XmlDocument& document,
              CheckResult& result);

    // Starts a road and makes it the current one; returns its index.
    int beginRoad(const QString& name, const QString& screen);
    // Adds a road without walking it yet.
    int addRoad(const QString& name, const QString& screen);
    // Pictures loaded onto window and its controls so far belong to road, e.g. a first screen built during start.
    void adoptPictures(const QWidget* window, int road);
    // Goes back to a road begun earlier.
    void resumeRoad(int road) { m_road = road; }
    // A showing whose findings are those of a road already walked: they are dropped.
    void beginSilentRoad();
    // Judges the pictures loaded on the road, while its windows still stand.
    void endRoad(int road);
    int currentRoad() const;
    // Where detour() names a road, findings go there instead, e.g. to the intro inside the start sequence.
    void setDetour(std::function<int()> detour);

    void queried(const QString& path, const QString& attribute, bool found);
    void messageShown(const QString& text, int style, const QString& title);
    void resolved(const Resource& resource);
    void pictureLoaded(QWidget* target, const Resource& resource, const PictureSlot& picture);
    void pageRead(const Resource& resource, PageFileStatus status, const QString& text);
    void musicStarted(const PublicationPath& path);
    void fileOpened(const PublicationPath& path);
    void animationShown(const PublicationPath& path);
    void linkOpened(const QString& address);
    void startFileRead(const PublicationPath& path);

    // Waits for the judgements still running and adds what they found.
    void finish();

    // Decoding problems of the loaded start.sml, on the current road.
    void judgeEncoding();
    // Elements of controls a reader sees (paths in start.sml) that carry no text: a screen reader then calls
    // the controls only by their number, fallback ("目录 n"). One warning on the current road for all of them,
    // at the first, with example as the text to give.
    void judgeTitles(const QStringList& elements, const QString& fallback, const QString& example);
    // A button the screen shows where no click can land (of no size, or outside the window): a reader can never
    // press it. A warning on the current road, at its element.
    void cannotBePressed(const QString& element, const QString& control);

private:
    struct Query {
        QString path;
        QString attribute;
        bool found;
    };
    struct LoadedPicture {
        int road;
        QPointer<QWidget> target;
        bool isWindow;
        Resource resource;
        bool readable;
        bool decoded;
        QSize size;
    };

    void add(Finding finding);
    // Points finding at node in start.sml and at the deepest element of it there is; returns that element.
    XmlElementPlace locate(Finding& finding, const QString& node) const;
    Finding fileFinding(Finding::Kind kind, Finding::Severity severity, const Resource& resource,
                        const QString& message) const;
    // The resource as the screens found it, else as the publication finds it now.
    Resource resourceAt(const PublicationPath& path) const;
    void countRead(const Resource& resource);
    // A missing or unreadable file, if it is one; also counts the read of a file that is there.
    bool fileProblem(const Resource& resource, bool counted);
    void judgeName(const Resource& resource);
    void judgeNumber(const QString& path, const QString& attribute);
    // A missing element that is a misspelling of one in the file becomes that misspelling's finding.
    void judgeSpelling(Finding& finding, const XmlElementPlace& nearest);
    void judgePicture(const LoadedPicture& picture);
    // Whether its first byte can be read.
    bool readable(const Resource& resource) const;

    const Publication& m_publication;
    const PlayerSettings& m_settings;
    const XmlDocument& m_document;
    CheckResult& m_result;
    int m_road = -1;
    int m_judgedRoad = -1; // the road whose pictures are being judged, else -1
    std::function<int()> m_detour;
    std::optional<Query> m_lastQuery;
    QHash<QString, Resource> m_resources; // by path text
    QList<LoadedPicture> m_pictures;
    QHash<QString, QFuture<bool>> m_musicDecodes;
    QList<std::pair<int, Resource>> m_musicUses; // road and file of every start of music
    QSet<QString> m_filesSeen;
    QSet<QString> m_knownElements; // names of elements queries have found
    Resource m_startFile;
};
