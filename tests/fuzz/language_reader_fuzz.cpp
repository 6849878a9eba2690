// Feeds arbitrary bytes to the language file readers, served as a packed
// file: the section index (with the general texts), then a section read
// past its end, as the dialogs do. A missing file ends the program, so
// the packed name always exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/files.h"
#include "ui/language.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hv;
  static const std::uint8_t empty = 0;
  RegisterPackedResource(":fuzz-language", size ? data : &empty, size);
  LanguageFilePath = ":fuzz-language";
  ReadLanguageIndex();
  for (std::int32_t position : LanguageSectionIndex)
    if (position < 0 || std::size_t(position) > size) std::abort();
  const int section = size ? data[0] % (LanguageSectionMax + 1) : 0;
  LoadLanguageSection(section, 0, LanguageTextMax);
  LoadLanguageSection(GeneralTextSection, 0, 5);
  RegisterPackedResource(":fuzz-language", nullptr, 0);
  return 0;
}
