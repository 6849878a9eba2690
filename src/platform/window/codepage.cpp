// The program's 8-bit texts (the Windows Western code page) to and from the
// UTF-8 and code points that the desktop uses.

#include <array>

#include "platform/window/window_local.h"

namespace hv::win {

namespace {

void AppendUtf8(std::string* out, char32_t code) {
  if (code < 0x80) {
    *out += char(code);
  } else if (code < 0x800) {
    *out += char(0xC0 | (code >> 6));
    *out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += char(0xE0 | (code >> 12));
    *out += char(0x80 | ((code >> 6) & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  } else {
    *out += char(0xF0 | (code >> 18));
    *out += char(0x80 | ((code >> 12) & 0x3F));
    *out += char(0x80 | ((code >> 6) & 0x3F));
    *out += char(0x80 | (code & 0x3F));
  }
}

}  // namespace

int CodePageFromUnicode(char32_t code) {
  if (code < 0x80) return int(code);
  // The table is small and asked rarely (typed characters, edited texts).
  for (int byte = 0x80; byte < 0x100; ++byte)
    if (CodePageToUnicode((unsigned char)byte) == code) return byte;
  return -1;
}

std::string CodePageToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char byte : text) AppendUtf8(&out, CodePageToUnicode(byte));
  return out;
}

// Characters the code page lacks become "?", as the desktop's own
// conversion does.
std::string Utf8ToCodePage(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = (unsigned char)text[i];
    char32_t code = 0;
    int extra = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      code = lead & 0x1F;
      extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      code = lead & 0x0F;
      extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      code = lead & 0x07;
      extra = 3;
    } else {
      out += '?';
      ++i;
      continue;
    }
    bool valid = i + std::size_t(extra) < text.size() + 1;
    for (int k = 1; valid && k <= extra; ++k) {
      if (i + std::size_t(k) >= text.size() || ((unsigned char)text[i + k] & 0xC0) != 0x80)
        valid = false;
      else
        code = (code << 6) | ((unsigned char)text[i + k] & 0x3F);
    }
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    i += std::size_t(extra) + 1;
    int byte = CodePageFromUnicode(code);
    out += byte < 0 ? '?' : char(byte);
  }
  return out;
}

}  // namespace hv::win
