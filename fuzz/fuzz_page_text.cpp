// Page-text bytes through the page reader with the player's default password, then through decoding; the
// bytes are also decoded as they are, since an archive rarely lets mutated text through its checks.

#include "FuzzBytes.h"
#include "ScratchInput.h"

#include "PageText.h"
#include "PlayerSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString password = PlayerSettings().pageTextPassword;
    const QByteArray bytes = inputBytes(data, size);
    decodePageText(bytes);

    const ScratchInput input(bytes, QStringLiteral("01-01-1.cug"));
    PageFileStatus status = PageFileStatus::Missing;
    const QByteArray entry = readPageEntry(input.path(), password, status);
    if (status == PageFileStatus::Ok)
        decodePageText(entry);
    return 0;
}
