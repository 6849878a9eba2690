// The image maps a render reads: the channel images of the bitmap
// materials, the images lights project and the background image, loaded
// into one shared table before a render (each file once, however many
// materials or lights name it), and exchanged frame by frame for image
// sequences during an animation render.
//
// Main thread only; the render threads read the loaded pixels while
// nothing changes the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/requests.h"

namespace hv {

constexpr int TextureSearchFolderCount = 7;

struct TextureMapEntry {
  // The image rows of Width x BytesPerPixel bytes; with MipLevels the five
  // smaller copies follow.
  std::vector<std::uint8_t> Pixels;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BytesPerPixel = 3;  // 3 colour, 1 grey
  std::int32_t SequenceStart = 1;
  std::int32_t FirstFrame = -1;
  std::int32_t LastFrame = -1;
  std::int32_t FolderIndex = 0;  // the search folder, -1 for a path taken as it stands
  std::string Folder;            // where the file was found, with its separator
  std::uint8_t Loop = 0;
  std::uint8_t Sequence = 0;
  std::uint8_t Used = 0;
  std::uint8_t MipLevels = 0;
  std::uint8_t Inverted = 0;
  std::string Name;  // as the material, light or background names it
};

// Entries 1..TextureMapCount; entry 0 stays empty.
inline std::vector<TextureMapEntry> TextureMapTable(1);
inline std::int32_t TextureMapCount = 0;
inline std::int32_t TextureMapCapacity = 20;

// TextureMapsStale (core/requests.h) asks for a new load. Set by the
// loader while maps are loaded.
inline std::uint8_t TextureMapsLoaded = 0;
// Files named but found in no folder: the count and the first ten names,
// as they are stored, for the question before a render, and the folders of
// stored paths that were looked in before the search folders.
inline std::uint8_t TextureMapsMissing = 0;
inline std::int32_t MissingMapCount = 0;
inline std::vector<std::string> MissingMapNames;
inline std::vector<std::string> MissingMapFolders;

// The image search folders (0 BITMAP, 1 SEQUENCE, 2..5 the user's, 6 the
// project's), which the application points at its settings.
inline const std::array<std::string, TextureSearchFolderCount>* TextureSearchFolders = nullptr;
// The folder of the last file found (-1: the stored path itself).
inline std::int32_t ImageFolderIndex = 0;

// (Re)loads the maps used by the drawn objects' materials, lights and the
// background; frees what nothing uses any longer; clears TextureMapsStale.
void LoadSceneTextureMaps();
// Frees every loaded map and clears every image reference.
void FreeSceneTextureMaps();
// The sequence images for render frame `frame`, or with -1 every
// sequence's own first image.
void UpdateTextureSequenceFrames(int frame);

// The full path of the file: a stored path as it stands when it names a
// plain file, else the first search folder that has a plain file of its
// name (the project folder first); false when none has it.
bool ResolveImageFile(std::string& name);
// A search folder up to and including its last separator ("" for none or
// an empty entry): what the search tries, and what the missing-maps
// question names.
std::string TextureSearchFolder(int index);
// Reads a file as RGB (bytesPerPixel 3) or grey (1: the alpha plane of a
// file with alpha, else the grey of its colours, inverted on request).
bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>& pixels, int& width,
                   int& height, int bytesPerPixel, bool invert);
// The five smaller copies after the image (0.66, 0.66, 1/2, 1/4, 1/4 of
// each side before); the chain stops at the first failure. False when the
// block could not grow: the image is then kept without levels.
bool BuildMipLevels(std::vector<std::uint8_t>& pixels, int width, int height, int bytesPerPixel);
// The number at the end of a file name before its extension, -1 when the
// name does not end in a digit.
int ParseTrailingNumber(const std::string& name);
void FindSequenceRange(TextureMapEntry& entry);

}  // namespace hv
