#pragma once

namespace kvr {

class MediaModule;

namespace Media {

// The media module (camera, QR reading and writing, audio output), loaded on the first
// call; nullptr when it cannot be loaded, tried again on the next call. Main thread only.
MediaModule* module();

} // namespace Media

} // namespace kvr
