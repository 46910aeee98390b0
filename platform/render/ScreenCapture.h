#pragma once
// Screen capture to a PNG file. The frame is read back after it has been drawn (at the end of the current
// frame), so a call from game code captures the frame it is part of. Headless runs have no pixels: the
// call logs an error and nothing is written.
#include <string>

namespace ScreenCapture {
// Queues a capture of this frame into `path` (folders are created). Returns false at once when the
// renderer has no pixels to read.
bool CaptureScreenshot(const std::string& path);
// Writes RGBA pixels (bottom row first, as GL reads them) as a PNG, top row first. False on failure.
bool WritePng(const std::string& path, int width, int height, const unsigned char* rgbaBottomUp);
}  // namespace ScreenCapture
