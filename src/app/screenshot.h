// Writing a picture of the main window (screenshot mode): alpha forced to 255, the encoder
// chosen by the file extension, missing parent folders created.
#pragma once

#include <string>

#include "app/gui_host.h"
#include "util/result.h"

namespace vesperine {

// Frames after which screenshot mode asks for the picture, and after which it gives up
// when the toolkit never delivered one.
inline constexpr int kScreenshotFrame = 120;
inline constexpr int kScreenshotGiveUpFrame = 600;

Status write_screenshot(const std::string& path, ScreenImage image);

}  // namespace vesperine
