// The checks of a software image before an upgrade starts: its file name must fit the model (a
// rule on a few characters of the base name), and the file must begin with the 8-byte image tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "links/Model.h"

inline constexpr std::string_view IMAGE_FILE_TAG = "QWRTZMLK";
inline constexpr const char* kNotAnImageText =
    "This isn't TKX System Binary File. You should select the proper binary file";
inline constexpr const char* kImageFileErrorText = "Binary File Error!";

// The part of a path after its last '/', '\\' or ':' (the whole path when it has none).
std::string ImageBaseName(const std::string& strPath);
// Whether the base name fits the model's rule; a name too short for its rule fails it.
bool ImageNameFitsModel(const std::string& strBaseName, Model model);
// "This isn't <model> System Binary File."
std::string WrongModelImageText(Model model);

// Whether the bytes begin with the tag; fewer than 8 bytes never do.
bool HasImageTag(const uint8_t* pBytes, size_t nLength);

enum class ImageFileCheck { Ok, CannotOpen, NotAnImage, TooLarge };
struct ImageFileFacts {
    ImageFileCheck check = ImageFileCheck::CannotOpen;
    uint32_t dwLength = 0;  // when Ok
};
// Opens the image once: the tag, and its length (which must fit the 32-bit progress total).
ImageFileFacts InspectImageFile(const std::string& strPath);
