/*
 * Gathers picture loads in the outermost batch and carries them out in its destructor. Worker
 * threads only fill byte arrays; the callbacks run afterwards on the destroying thread, in the
 * order of add().
 */
#include "PictureBatch.h"

#include "Platform.h"
#include "PublicationPicture.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// Enough to overlap the waits of a slow disc; few enough that a CD drive is not sent back and forth.
constexpr std::size_t MostReaders = 8;

PictureBatch* g_gathering = nullptr;

} // namespace

PictureBatch::PictureBatch(const Platform& platform) : m_platform(platform)
{
    if (!g_gathering) {
        g_gathering = this;
        m_outer = true;
    }
}

PictureBatch* PictureBatch::gathering(const Platform& platform)
{
    return g_gathering && &g_gathering->m_platform == &platform ? g_gathering : nullptr;
}

void PictureBatch::add(const Resource& resource, std::function<void(const QByteArray&)> handOut)
{
    m_loads.push_back(Load{resource, std::move(handOut)});
}

PictureBatch::~PictureBatch()
{
    if (!m_outer)
        return;
    // Cleared before the callbacks run, so a load started by one of them is not appended to the
    // list being walked.
    g_gathering = nullptr;
    std::vector<QByteArray> bytes(m_loads.size());
    if (const Publication* publication = m_platform.publication) {
        std::atomic<std::size_t> next = 0;
        const auto readSome = [&] {
            // The atomic counter gives each index to one reader, so no two threads write the same
            // element.
            for (std::size_t i; (i = next++) < m_loads.size();)
                bytes[i] = readPicture(*publication, m_loads[i].resource);
        };
        std::vector<std::thread> readers;
        const std::size_t count = std::min(MostReaders, m_loads.size());
        // Starts at 1 because this thread reads too: three loads start two threads.
        for (std::size_t i = 1; i < count; ++i)
            readers.emplace_back(readSome);
        readSome();
        for (std::thread& reader : readers)
            reader.join();
    }
    for (std::size_t i = 0; i < m_loads.size(); ++i)
        m_loads[i].handOut(bytes[i]);
}
