// Pictures a screen step loads together: handed out when the batch ends, in the order asked, the checker told
// in that order; a batch inside a batch adds to the outer one; outside a batch a load is immediate.
#include "FolderPublication.h"
#include "PictureBatch.h"
#include "PictureButton.h"
#include "Platform.h"
#include "ResourceObserver.h"
#include "Skin.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class RecordingObserver final : public ResourceObserver {
public:
    void resourceResolved(const Resource& resource) override { events << u"found " + resource.path.text(); }
    void pictureLoaded(QWidget*, const Resource& resource, const PictureSlot& picture) override
    {
        events << u"loaded " + resource.path.text() + u' ' + QString::number(picture.naturalSize().width());
    }
    void pageRead(const Resource&, PageFileStatus, const QString&) override {}
    QStringList events;
};

} // namespace

class TestPictureBatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void handsOutInOrderWhenItEnds();
    void nestedBatchAddsToTheOuter();

private:
    QStringList loadAll(bool batched);

    QTemporaryDir m_dir;
    std::unique_ptr<FolderPublication> m_publication;
};

void TestPictureBatch::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("jpg")));
    // Widths tell the files apart; one larger than the single-read size of small pictures.
    for (int n = 1; n <= 12; ++n) {
        QImage image(n * 10, 8, QImage::Format_RGB32);
        image.fill(QColor(n * 20, 40, 60));
        QVERIFY(image.save(m_dir.filePath(QStringLiteral("jpg/p%1.jpg").arg(n)), "JPG"));
    }
    QImage large(640, 480, QImage::Format_RGB32);
    large.fill(Qt::darkCyan);
    QVERIFY(large.save(m_dir.filePath(QStringLiteral("jpg/large.bmp")), "BMP"));
    m_publication = FolderPublication::open(QFile::encodeName(m_dir.path()));
    QVERIFY(m_publication);
}

// Loads every picture, a missing one among them, into buttons; the checker's record of it.
QStringList TestPictureBatch::loadAll(bool batched)
{
    RecordingObserver observer;
    Platform platform;
    platform.publication = m_publication.get();
    platform.observer = &observer;
    std::vector<std::unique_ptr<PictureButton>> buttons;
    {
        std::optional<PictureBatch> batch;
        if (batched)
            batch.emplace(platform);
        for (int n = 1; n <= 12; ++n) {
            buttons.push_back(std::make_unique<PictureButton>(QStringLiteral("b"), nullptr));
            loadResourcePicture(platform, buttons.back().get(), PictureRole::Normal,
                                QStringLiteral("\\jpg\\p%1.jpg").arg(n));
            if (n == 6)
                loadResourcePicture(platform, buttons.back().get(), PictureRole::Hot,
                                    QStringLiteral("\\jpg\\none.jpg"));
        }
        loadResourcePicture(platform, buttons.front().get(), PictureRole::Checked, QStringLiteral("\\jpg\\large.bmp"));
        if (batched) {
            // Nothing handed out yet.
            if (!observer.events.isEmpty() || !buttons.front()->normalSlot().pixmap().isNull())
                return {QStringLiteral("handed out before the batch ended")};
        }
    }
    for (int n = 1; n <= 12; ++n) {
        if (buttons[n - 1]->normalSlot().naturalSize().width() != n * 10)
            return {QStringLiteral("button %1 has the wrong picture").arg(n)};
    }
    return observer.events;
}

void TestPictureBatch::handsOutInOrderWhenItEnds()
{
    const QStringList immediate = loadAll(false);
    QCOMPARE(immediate.size(), 2 * 14);
    QCOMPARE(immediate.at(0), QStringLiteral("found jpg/p1.jpg"));
    QVERIFY(immediate.contains(QStringLiteral("loaded jpg/large.bmp 640")));
    // Read together on several threads, yet the same record in the same order.
    for (int round = 0; round < 5; ++round)
        QCOMPARE(loadAll(true), immediate);
}

void TestPictureBatch::nestedBatchAddsToTheOuter()
{
    Platform platform;
    platform.publication = m_publication.get();
    PictureButton first(QStringLiteral("first"), nullptr);
    PictureButton second(QStringLiteral("second"), nullptr);
    {
        const PictureBatch outer(platform);
        loadResourcePicture(platform, &first, PictureRole::Normal, QStringLiteral("\\jpg\\p1.jpg"));
        {
            const PictureBatch inner(platform);
            loadResourcePicture(platform, &second, PictureRole::Normal, QStringLiteral("\\jpg\\p2.jpg"));
        }
        QVERIFY(second.normalSlot().pixmap().isNull());
    }
    QCOMPARE(first.normalSlot().naturalSize().width(), 10);
    QCOMPARE(second.normalSlot().naturalSize().width(), 20);

    // Another platform's loads are not gathered by this one's batch.
    Platform other;
    other.publication = m_publication.get();
    PictureButton third(QStringLiteral("third"), nullptr);
    const PictureBatch batch(platform);
    loadResourcePicture(other, &third, PictureRole::Normal, QStringLiteral("\\jpg\\p3.jpg"));
    QCOMPARE(third.normalSlot().naturalSize().width(), 30);
}

QTEST_MAIN(TestPictureBatch)
#include "test_picture_batch.moc"
