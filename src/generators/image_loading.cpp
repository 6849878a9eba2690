/*
 * Finds a picture by name and decodes it to 24-bit pixels, then hands it on as a surface bitmap or
 * as a heap block. Both loaders go through ReadImageFile, which resolves the name with
 * FindImageFile, checks the format and reads the pixels. A failure at any of these stages is
 * reported only when the caller passes ReportImageFailures. CurrentFilePath is shared state: it
 * changes as soon as a file is found, even if decoding then fails.
 */
#include "generators/image_loading.h"

#include <cstring>

#include "persist/project_file.h"
#include "persist/project_paths.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "platform/system.h"
#include "ui/reports.h"

namespace hv {

namespace {

// Either separator counts, so a path written with backslashes is recognised on every platform.
bool HasFolderPart(std::string_view name) {
  return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos;
}

// The search path may name a file as well as a folder, as only its folder part is used. That part
// keeps its closing separator, so the name can be appended directly.
std::string InFolderOf(const std::string& path, std::string_view name) {
  if (path.empty()) return "";
  const std::string folder = FolderOf(path);
  if (folder.empty()) return "";
  const std::string candidate = folder + std::string(name);
  return FileExists(candidate) ? candidate : "";
}

// Reads the image at 24 bits, reporting what went wrong when asked to.
bool ReadImageFile(std::string_view name, int report, ImageBuffer* image) {
  const std::string path = FindImageFile(name);
  if (path.empty()) {
    if (report == ReportImageFailures) ReportImageFileNotFound(std::string(FileNameOf(name)));
    return false;
  }
  CurrentFilePath = path;
  if (ImageFormatOfPath(path) == ImageFormat::None) {
    if (report == ReportImageFailures) ReportUnknownImageType();
    return false;
  }
  // The pixel size is checked as well as the result, because the callers treat the buffer as
  // packed three-byte pixels.
  if (!LoadImagePixels(path, 24, image) || image->bytesPerPixel != 3) {
    if (report == ReportImageFailures) ReportImageLibraryError();
    return false;
  }
  return true;
}

}  // namespace

std::string FindImageFile(std::string_view path) {
  if (path.empty()) return "";
  if (HasFolderPart(path) && FileExists(path)) return ResolvePath(path);
  // A path from another machine or a moved project: only the file's own
  // name is looked for in the folders, so the name cannot reach outside.
  const std::string name = FileNameOf(path);
  if (name.empty()) return "";
  // Entry 6 takes precedence over entries 0 to 5, so a file of the same name there hides the
  // others.
  if (std::string found = InFolderOf(BitmapPaths[6], name); !found.empty()) return found;
  for (int i = 0; i <= 5; ++i)
    if (std::string found = InFolderOf(BitmapPaths[i], name); !found.empty()) return found;
  return "";
}

Handle LoadImageAsBitmap(Handle /*dc*/, std::string_view name, std::int32_t* width,
                         std::int32_t* height, int report) {
  ImageBuffer image;
  if (!ReadImageFile(name, report, &image)) return 0;
  const Handle bitmap = RgbToBitmap(image.pixels.data(), image.width, image.height);
  if (bitmap == 0) return 0;
  // The sizes are written only on success, and either pointer may be null.
  if (width) *width = image.width;
  if (height) *height = image.height;
  return bitmap;
}

std::uint8_t* LoadImageRGB(std::string_view name, std::int32_t* width, std::int32_t* height,
                           int report) {
  ImageBuffer image;
  if (!ReadImageFile(name, report, &image)) return nullptr;
  // The pixels are copied because the image buffer ends with this function; the block belongs to
  // the caller.
  auto* block = static_cast<std::uint8_t*>(HeapAlloc(image.pixels.size(), false));
  if (block == nullptr) {
    if (report == ReportImageFailures) ReportOutOfMemory();
    return nullptr;
  }
  std::memcpy(block, image.pixels.data(), image.pixels.size());
  if (width) *width = image.width;
  if (height) *height = image.height;
  return block;
}

}  // namespace hv
