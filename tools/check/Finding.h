#pragma once

#include <QList>
#include <QString>

// One thing the player would stumble on, and where to fix it.
struct Finding {
    enum class Severity { Error, Warning };
    // What kind of problem; also its key in the JSON output.
    enum class Kind {
        Code,
        StartFile,
        Encoding,
        MissingFile,
        UnreadableFile,
        Page,
        Music,
        Picture,
        PictureSize,
        Name,
        Link,
        Number,
        Spelling,
        Title,
        Reach
    };

    Severity severity = Severity::Error;
    Kind kind = Kind::Code;
    QString code;      // the error code the player shows, e.g. "A027"
    QString node;      // the queried path, e.g. "@1/@2/主目录/主目录3"
    QString attribute; // the queried attribute, e.g. "左"; empty for a node text
    QString nearest;   // the deepest element of node that exists
    int line = 0;      // where nearest starts in start.sml; 0 when unknown
    int column = 0;
    QString file;    // the file the player expects, relative to the publication, e.g. "jpg/退出按钮-1.jpg"
    QString message; // what is wrong, in a few words
    QString control; // the control a picture finding is about, e.g. "播放按钮"
    // The element name a misspelling stands for: the misspelling and what follows from it share it.
    QString cause;

    // Same problem, wherever it was met.
    bool sameAs(const Finding& other) const;
};

QString kindKey(Finding::Kind kind);
QString severityKey(Finding::Severity severity);

// One road a reader can take: a screen, or one column of one page.
struct Road {
    QString name;   // "start", "intro", "sub-menu 02", "page 02-03", "page 02-03 column 2", "outro", ...
    QString screen; // "start.sml", "start", "intro", "sub-menu", "page", "outro"
    QList<Finding> findings;
};

struct CheckResult {
    QString folder;
    QList<Road> roads;
    int filesRead = 0;     // file reads, counting a file each time the player reads it
    int distinctFiles = 0; // different files among them
    // Each problem once, as the reports list it: once per kind of screen, however many roads meet it, and
    // what follows from a misspelt element counted with the misspelling.
    int errors() const;
    int warnings() const;
};

// A finding as the reports list it: at the first road where it was met.
struct ListedFinding {
    const Finding* finding;
    int road;
    int alsoOn = 0;                  // further roads of the same kind of screen where it was met
    QList<const Finding*> followers; // different findings that follow from a misspelling, folded under it
};

QList<ListedFinding> listedFindings(const CheckResult& result);
