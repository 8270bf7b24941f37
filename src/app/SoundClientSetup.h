#pragma once

// The sound client library makes ~/.config/pulse/cookie when the reader has no cookie; the player writes no
// file. Without one it gets random bytes to read as its cookie instead: a local sound server knows its
// clients by their user, and a remote one that wants a cookie would not know a freshly made one either.
// Call before any thread starts.
void keepSoundClientFromWriting();
