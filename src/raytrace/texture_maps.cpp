// The image maps of a render (texture_maps.h).
//
// Contents: folders and files / table / load pass / sequences / freeing
#include "raytrace/texture_maps.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>

#include "core/scene.h"
#include "core/state_owners.h"
#include "environment/background.h"
#include "environment/lights.h"
#include "materials/layers.h"
#include "materials/material_table.h"
#include "platform/files.h"
#include "platform/imaging.h"
#include "raytrace/background_shading.h"

namespace hv {

namespace {

// A search folder up to and including its last separator.
std::string FolderPart(const std::string& folder) {
  // Either separator counts, and text after the last one is dropped, so a folder has to end in a
  // separator to be kept whole: "/maps/wood/" stays as it is, while "/maps/wood" gives "/maps/".
  const std::size_t cut = folder.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

// Only the file's own name is looked for in the folders: a name from a
// project file cannot reach outside them.
std::string BareName(const std::string& name) {
  // A name stored with backslashes is cut as well: "D:\maps\oak.png" gives "oak.png". A name that
  // ends in a separator gives an empty string, which ResolveImageFile refuses.
  const std::size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// File names are kept as stored: on this system "Wood.jpg" and "wood.jpg"
// are two files, and the user looks for the one the project names.
void NoteMissing(const std::string& name) {
  TextureMapsMissing = 1;
  // LoadMap has returned on an empty name before it gets here, so front() has a character to read.
  // Search folders are not noted, just the folder of a stored full path.
  const std::string folder = name.front() == '/' ? FolderPart(name) : std::string();
  if (!folder.empty() && std::find(MissingMapFolders.begin(), MissingMapFolders.end(), folder) == MissingMapFolders.end())
    MissingMapFolders.push_back(folder);
  const std::string bare = BareName(name);
  // A name already in the list is not counted again, so one absent file used by three materials
  // counts once. The list stops at ten names while the count goes on.
  const std::size_t compared = std::min<std::size_t>(MissingMapNames.size(), 10);
  if (std::find(MissingMapNames.begin(), MissingMapNames.begin() + static_cast<std::ptrdiff_t>(compared), bare) !=
      MissingMapNames.begin() + static_cast<std::ptrdiff_t>(compared))
    return;
  ++MissingMapCount;
  if (MissingMapNames.size() < 10) MissingMapNames.push_back(bare);
}

// The factors are widened before multiplying: 30000 x 30000 x 3 is 2.7 billion bytes, more than a
// 32-bit int holds. Rows have no padding.
std::size_t LevelBytes(int w, int h, int b) {
  return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(b);
}

// Each size comes from the one before it, not from the full image, and is rounded down but kept at
// 1 or more. 100 x 50 gives 66 x 33, 43 x 21, 21 x 10, 5 x 2 and 1 x 1, where the last height
// would otherwise be 0.
void MipSizes(int w, int h, std::array<std::array<int, 2>, 6>& sizes) {
  sizes[0] = {w, h};
  const double factors[5] = {0.66, 0.66, 0.5, 0.25, 0.25};
  for (int k = 1; k <= 5; ++k) {
    const double f = factors[k - 1];
    sizes[static_cast<std::size_t>(k)] = {
        std::max(1, static_cast<int>(std::floor(f * sizes[static_cast<std::size_t>(k - 1)][0]))),
        std::max(1, static_cast<int>(std::floor(f * sizes[static_cast<std::size_t>(k - 1)][1])))};
  }
}

// The table grows by 20 and shrinks to the count + 20 when more than 40
// places would stay free.
void FitCapacity(int count) {
  // One step is enough because LoadMap adds one entry at a time. A count of 21 raises 20 places to
  // 40; with 60 places and a count of 15, 45 would be free, so the figure drops to 35. The extra
  // place reserved below is for the empty entry 0.
  if (TextureMapCapacity < count) TextureMapCapacity += 20;
  if (TextureMapCapacity - count > 40) TextureMapCapacity = count + 20;
  TextureMapTable.reserve(static_cast<std::size_t>(TextureMapCapacity) + 1);
}

// The name alone does not identify an entry: the same file read as colour and as grey has
// different bytes, so the two uses get an entry each.
TextureMapEntry* FindEntry(const std::string& name, bool sequence, bool invert, bool mip, int bpp,
                           int start, bool loop) {
  for (int i = 1; i <= TextureMapCount; ++i) {
    TextureMapEntry& e = TextureMapTable[static_cast<std::size_t>(i)];
    if (e.Name != name || (e.Sequence != 0) != sequence || (e.Inverted != 0) != invert ||
        (e.MipLevels != 0) != mip || e.BytesPerPixel != bpp)
      continue;
    // Frames are exchanged inside the entry's own pixels, so two materials that play one sequence
    // from different starts, or one looping and one not, cannot share an entry. For a still image
    // these two settings are ignored.
    if (sequence && (e.SequenceStart != start || (e.Loop != 0) != loop)) continue;
    return &e;
  }
  return nullptr;
}

// Finds or loads one map; nullptr when there is none.
TextureMapEntry* LoadMap(const std::string& name, int bpp, bool sequence, bool invert, bool mip,
                         int start, bool loop) {
  if (name.empty()) return nullptr;
  // An entry from an earlier load is taken over without reading the file again. The mark is what
  // saves it when LoadSceneTextureMaps drops unused entries.
  if (TextureMapEntry* e = FindEntry(name, sequence, invert, mip, bpp, start, loop)) {
    e->Used = 1;
    return e;
  }
  // The search replaces its argument with the full path, so it works on a copy; the name as stored
  // remains the key that FindEntry compares.
  std::string path = name;
  if (!ResolveImageFile(path)) {
    NoteMissing(name);
    return nullptr;
  }
  TextureMapEntry entry;
  // A file that was found but cannot be read gives no map either, and it is not put on the missing
  // list.
  if (!ReadImageFile(path, entry.Pixels, entry.Width, entry.Height, bpp, invert)) return nullptr;
  // The levels are built before a pointer to the pixels is handed out, because growing the block
  // may move it.
  const bool levels = mip && BuildMipLevels(entry.Pixels, entry.Width, entry.Height, bpp);
  entry.BytesPerPixel = bpp;
  entry.Name = name;
  // ResolveImageFile has just set this index for the file; the next search that succeeds
  // overwrites it.
  entry.FolderIndex = ImageFolderIndex;
  entry.Folder = FolderPart(path);
  entry.Used = 1;
  entry.Sequence = sequence ? 1 : 0;
  entry.Inverted = invert ? 1 : 0;
  entry.MipLevels = levels ? 1 : 0;
  // FindSequenceRange reads Name, Folder and Sequence of the entry, so those must be filled in
  // before this step.
  if (sequence) {
    entry.SequenceStart = start;
    entry.Loop = loop ? 1 : 0;
    FindSequenceRange(entry);
  }
  // Growing the table moves the entries, so a pointer to an entry lasts only until the next load.
  // The pixel blocks keep their addresses through a move, which is why materials and lights may
  // hold pointers to them.
  FitCapacity(TextureMapCount + 1);
  TextureMapTable.push_back(std::move(entry));
  ++TextureMapCount;
  return &TextureMapTable.back();
}

// Materials and lights point into the pixel blocks of the table, so these references must be
// cleared whenever entries may be freed. The background owns a copy, which is emptied here.
void ClearImageReferences() {
  for (std::size_t m = 0; m < MaterialBitmaps.size(); ++m)
    for (auto& channel : MaterialBitmaps[m]) {
      channel.Pixels = nullptr;
      channel.Width = channel.Height = 0;
    }
  // Only the slots the scene has used can point at a map: every slot above
  // them is as a reset left it. Walking all of them made each new scene,
  // read and render pay for the largest scene there could be.
  const int used = UsedObjectSlots();
  for (int o = 0; o <= used; ++o) {
    LightRecords[o].ImagePixels = nullptr;
    LightRecords[o].ImageWidth = LightRecords[o].ImageHeight = 0;
  }
  BackgroundImagePixels.clear();
  BackgroundImageWidth = BackgroundImageHeight = 0;
}

void LoadMaterialMaps(int material) {
  const std::size_t m = static_cast<std::size_t>(material);
  // The three tables have separate sizes, so the number is checked against each of them before
  // use.
  if (m >= MaterialBitmaps.size() || m >= MaterialBitmapFiles.size() ||
      m >= MaterialBitmapMapping.size())
    return;
  const BitmapMappingRecord& mapping = MaterialBitmapMapping[m];
  for (int k = 0; k < MaterialBitmapChannelCount; ++k) {
    MaterialBitmapChannel& channel = MaterialBitmaps[m][static_cast<std::size_t>(k)];
    if (!channel.On) continue;
    // Colour and reflection images are read with three bytes per pixel, the other channels as
    // grey. The invert setting is passed on for the alpha channel alone.
    const int bpp = (k == BitmapColour || k == BitmapReflection) ? 3 : 1;
    const bool invert = k == BitmapAlpha && channel.Invert;
    const TextureMapEntry* e =
        LoadMap(MaterialBitmapFiles[m][static_cast<std::size_t>(k)], bpp, channel.Sequence != 0,
                invert, mapping.MipMapping != 0, mapping.SequenceStart, mapping.SequenceLoop != 0);
    // The channel stays switched on, but its pixels remain null from the clearing at the start of
    // the pass.
    if (e == nullptr) continue;
    // This is a pointer into the shared entry, not a copy. It stays good during an animation
    // because UpdateTextureSequenceFrames overwrites the same block.
    channel.Pixels = e->Pixels.data();
    channel.Width = e->Width;
    channel.Height = e->Height;
    channel.BytesPerPixel = e->BytesPerPixel;
    channel.MipLevels = e->MipLevels;
  }
}

// The two names a sequence frame may have: the last digits replaced by the
// number at full width (A), or at the width of the first frame's number (B).
std::array<std::string, 2> FrameCandidates(const TextureMapEntry& e, int number) {
  // Two names are needed because the stored digits may or may not be padded. From "walk009.jpg",
  // frame 10 is "walk010.jpg" by the first rule. From "walk9.jpg" the first rule gives
  // "wal10.jpg", and the second, which removes one digit, gives "walk10.jpg".
  const std::string name = BareName(e.Name);
  const std::size_t dot = name.find_last_of('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = name.size() >= 3 ? name.substr(name.size() - 3) : name;
  const std::string digits = std::to_string(number);
  const std::string first = std::to_string(e.FirstFrame);
  auto replaceLast = [&](std::size_t count) {
    // A base name shorter than the digits to remove is replaced completely; without the test the
    // subtraction would wrap around to a huge length.
    const std::size_t keep = base.size() >= count ? base.size() - count : 0;
    return base.substr(0, keep) + digits;
  };
  return {e.Folder + replaceLast(digits.size()) + "." + ext, e.Folder + replaceLast(first.size()) + "." + ext};
}

}  // namespace

// ---- Folders and files --------------------------------------------------------

std::string TextureSearchFolder(int index) {
  // Until the application has set the pointer, every index gives an empty folder, and a search
  // then finds nothing but full paths.
  if (TextureSearchFolders == nullptr || index < 0 || index >= TextureSearchFolderCount) return {};
  return FolderPart((*TextureSearchFolders)[static_cast<std::size_t>(index)]);
}

bool ResolveImageFile(std::string& name) {
  const std::string bare = BareName(name);
  if (bare.empty()) return false;
  // A file the user chose in a folder of their own opens where it is (a
  // full path only: a relative one would depend on the working folder).
  if (bare.size() < name.size() && name.front() == '/' && RegularFileExists(name)) {
    ImageFolderIndex = -1;
    return true;
  }
  // The project's folder comes first, so its own copy of an image wins over one of the same name
  // in the general folders.
  const int order[TextureSearchFolderCount] = {6, 0, 1, 2, 3, 4, 5};
  for (int index : order) {
    const std::string folder = TextureSearchFolder(index);
    // An empty folder must be skipped: the candidate would be the bare name, which opens relative
    // to the working folder.
    if (folder.empty()) continue;
    const std::string candidate = folder + bare;
    if (RegularFileExists(candidate)) {
      name = candidate;
      ImageFolderIndex = index;
      return true;
    }
  }
  // On failure neither the name nor ImageFolderIndex has been changed.
  return false;
}

bool ReadImageFile(const std::string& path, std::vector<std::uint8_t>& pixels, int& width,
                   int& height, int bpp, bool invert) {
  if (ImageFormatOfPath(path) == ImageFormat::None) return false;
  // The fourth channel is asked for just when a grey map is wanted from a file that has one,
  // because then the alpha plane is the map. Colour maps ask for 24 bits, yet a four-byte result
  // is still accepted below.
  const bool alpha = bpp == 1 && ImageHasAlphaChannel(path);
  ImageBuffer image;
  if (!LoadImagePixels(path, alpha ? 32 : 24, &image)) return false;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  try {
    if (bpp == 3 && image.bytesPerPixel == 3) {
      pixels = std::move(image.pixels);
    } else if (bpp == 3) {
      pixels.assign(count * 3, 0);
      if (!SplitRgbaToRgbAndAlpha(image.pixels.data(), image.width, image.height, pixels.data(), nullptr))
        return false;
    } else {
      pixels.assign(count, 0);
      const bool ok = image.bytesPerPixel == 4
                          ? SplitRgbaToRgbAndAlpha(image.pixels.data(), image.width, image.height,
                                                   nullptr, pixels.data())
                          : RgbToGrey(image.pixels.data(), image.width, image.height, pixels.data());
      if (!ok) return false;
      // Inversion applies to grey maps, whether they came from an alpha plane or from colours: 0
      // becomes 255 and 200 becomes 55. A colour map ignores the request.
      if (invert)
        for (std::uint8_t& v : pixels) v = static_cast<std::uint8_t>(255 - v);
    }
  } catch (const std::bad_alloc&) {
    pixels.clear();
    return false;
  }
  // The sizes are written on success alone, but the pixels may already have changed when a read
  // fails. Callers therefore read into a scratch buffer or an entry that is not yet in the table.
  width = image.width;
  height = image.height;
  return true;
}

// On entry the full image lies at the start of the block. A grey 100 x 50 image grows from 5000 to
// 8302 bytes. When the levels are already there the size does not change, so rebuilding them for a
// new sequence frame leaves the block where the materials point.
bool BuildMipLevels(std::vector<std::uint8_t>& pixels, int width, int height, int bpp) {
  std::array<std::array<int, 2>, 6> sizes{};
  MipSizes(width, height, sizes);
  std::size_t total = 0;
  for (const auto& s : sizes) total += LevelBytes(s[0], s[1], bpp);
  try {
    pixels.resize(total);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t offset = 0;
  for (int k = 1; k <= 5; ++k) {
    const auto& from = sizes[static_cast<std::size_t>(k - 1)];
    const auto& to = sizes[static_cast<std::size_t>(k)];
    // The current level ends where the next begins; in that example level 1 starts at byte 5000
    // and level 2 at 7178. Each copy is made from the level before it, so the order matters.
    const std::size_t next = offset + LevelBytes(from[0], from[1], bpp);
    if (!ResizeImageFiltered(pixels.data() + offset, from[0], from[1], pixels.data() + next, to[0],
                             to[1], bpp))
      return true;  // the levels after it stay blank, but they exist
    offset = next;
  }
  return true;
}

int ParseTrailingNumber(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  std::size_t start = base.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(base[start - 1]))) --start;
  // The digits must stand directly before the extension: "walk12.jpg" gives 12, "walk12b.jpg"
  // gives -1.
  if (start == base.size()) return -1;
  long value = 0;
  for (std::size_t i = start; i < base.size(); ++i) value = value * 10 + (base[i] - '0');
  // The number is kept as a signed 16-bit value. 32767 is the largest that comes out unchanged;
  // 40000 becomes -25536, and a negative number counts as no sequence in FindSequenceRange.
  return static_cast<std::int16_t>(value & 0xFFFF);
}

// The first frame must be set before the search, since FrameCandidates uses its width. A range of
// one frame results when no second file exists.
void FindSequenceRange(TextureMapEntry& e) {
  e.FirstFrame = e.Sequence ? ParseTrailingNumber(BareName(e.Name)) : -1;
  e.LastFrame = e.FirstFrame;
  if (e.FirstFrame < 0) return;
  for (int n = e.FirstFrame + 1; n < 32768; ++n) {
    const auto names = FrameCandidates(e, n);
    // The first gap ends the sequence: with frames 1 to 5 and 7 on disk, the last frame is 5.
    if (!FileExists(names[0]) && !FileExists(names[1])) break;
    e.LastFrame = n;
  }
}

// ---- Load pass -----------------------------------------------------------------

void LoadSceneTextureMaps() {
  TextureMapsMissing = 0;
  MissingMapCount = 0;
  MissingMapNames.clear();
  MissingMapFolders.clear();
  // Entries start as unused, LoadMap marks those asked for, and the rest are dropped at the end.
  // Maps already loaded thus survive a new pass without being read again.
  for (int i = 1; i <= TextureMapCount; ++i) TextureMapTable[static_cast<std::size_t>(i)].Used = 0;
  ClearImageReferences();
  for (int o = 1; o <= ObjectCount; ++o) {
    // Objects outside the current group ask for nothing, so maps that they alone use are freed by
    // this pass.
    if (ObjectShownInGroup[o][CurrentObjectGroup] == 0) continue;
    const int kind = ObjectKind[o];
    if (kind == KindLight) {
      LightRecord& light = LightRecords[o];
      if (!light.MapOn) continue;
      if (const TextureMapEntry* e = LoadMap(LightBitmapFile[o], 3, false, false, false, 0, false)) {
        light.ImagePixels = const_cast<std::uint8_t*>(e->Pixels.data());
        light.ImageWidth = static_cast<std::int16_t>(std::min(e->Width, 32767));
        light.ImageHeight = static_cast<std::int16_t>(std::min(e->Height, 32767));
      }
    } else if (kind == KindBackground) {
      if (BackgroundMode != 5 || BackgroundBitmapFile.empty()) continue;
      if (const TextureMapEntry* e = LoadMap(BackgroundBitmapFile, 3, false, false, false, 0, false)) {
        // The background gets a copy of the full-size image, so it does not depend on the table
        // afterwards.
        BackgroundImagePixels.assign(e->Pixels.begin(),
                                     e->Pixels.begin() + static_cast<std::ptrdiff_t>(LevelBytes(e->Width, e->Height, 3)));
        BackgroundImageWidth = e->Width;
        BackgroundImageHeight = e->Height;
      }
    } else if (kind <= 110) {
      // Slot 0 is visited as well as one slot per named group: a count of 2 visits slots 0, 1 and
      // 2. The limit keeps the index inside the slot table.
      const int slots = std::min<int>(ObjectRecords[o].NamedGroupCount, MaterialSlotCount - 1);
      for (int slot = 0; slot <= slots; ++slot) {
        const void* block = ObjectMaterialLayers[o][static_cast<std::size_t>(slot)];
        for (int k = 0; k < MaterialLayerCount(block); ++k) {
          const int material = GetMaterialLayerEntry(block, k).Material;
          if (material < 1 || material > MaterialCount ||
              material >= static_cast<int>(MaterialRecords.size()))
            continue;
          // A material shared by several objects comes here repeatedly; FindEntry then returns the
          // loaded maps and the same pointers are written again.
          if (MaterialRecords[static_cast<std::size_t>(material)].Kind != 0) LoadMaterialMaps(material);
        }
      }
    }
  }
  // Drop what nothing uses; the pixels of the kept entries stay where the
  // materials and lights point.
  std::vector<TextureMapEntry> kept(1);
  for (int i = 1; i <= TextureMapCount; ++i)
    if (TextureMapTable[static_cast<std::size_t>(i)].Used)
      kept.push_back(std::move(TextureMapTable[static_cast<std::size_t>(i)]));
  // The old table is destroyed here, and with it the pixels of the entries left behind. The new
  // one starts with the empty entry 0, which the count leaves out.
  TextureMapTable = std::move(kept);
  TextureMapCount = static_cast<std::int32_t>(TextureMapTable.size()) - 1;
  TextureMapsLoaded = TextureMapCount > 0 || !BackgroundImagePixels.empty() ? 1 : 0;
  TextureMapsStale = 0;
}

// ---- Sequences --------------------------------------------------------------------

void UpdateTextureSequenceFrames(int frame) {
  for (int i = 1; i <= TextureMapCount; ++i) {
    TextureMapEntry& e = TextureMapTable[static_cast<std::size_t>(i)];
    if (!e.Sequence || e.FirstFrame < 0) continue;
    std::string path;
    if (frame == -1) {
      path = e.Folder + BareName(e.Name);
    } else {
      // The position counts from 1 and stays at 1 until the start frame is reached: with a start
      // of 10, frame 8 gives 1 and frame 12 gives 3.
      const int position = e.SequenceStart >= frame ? 1 : frame - e.SequenceStart + 1;
      const int n = e.LastFrame - e.FirstFrame + 1;
      // Past the end the last image stays, unless the sequence loops. For files 5 to 8, position 6
      // gives 8 without looping and 5 + 5 % 4 = 6 with it.
      int number = e.LastFrame;
      if (position <= n)
        number = e.FirstFrame + position - 1;
      else if (e.Loop)
        number = e.FirstFrame + (position - 1) % n;
      const auto names = FrameCandidates(e, number);
      if (FileExists(names[0]))
        path = names[0];
      else if (FileExists(names[1]))
        path = names[1];
      else
        continue;
    }
    std::vector<std::uint8_t> pixels;
    int w = 0, h = 0;
    // The frame is read into its own buffer, so a missing or unreadable file leaves the previous
    // image showing.
    if (!ReadImageFile(path, pixels, w, h, e.BytesPerPixel, e.Inverted != 0)) continue;
    // The materials hold the old sizes and a pointer to this block, so a frame of another size
    // cannot take its place.
    if (w != e.Width || h != e.Height) continue;
    std::copy(pixels.begin(), pixels.end(), e.Pixels.begin());
    if (e.MipLevels) BuildMipLevels(e.Pixels, w, h, e.BytesPerPixel);
  }
}

// ---- Freeing ----------------------------------------------------------------------

void FreeSceneTextureMaps() {
  // The pixels are gone after this line, so the references must be cleared before anything reads
  // an image again.
  TextureMapTable.assign(1, TextureMapEntry{});
  TextureMapCount = 0;
  ClearImageReferences();
  TextureMapsLoaded = 0;
}

}  // namespace hv
