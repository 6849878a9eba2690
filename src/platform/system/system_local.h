// Helpers shared by the files, temporary folder and instance code of the
// system library. Not for use outside src/platform/system/.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hv::system_local {

// "\" turned into "/".
std::string WithSlashes(std::string_view path);

// A path begins with ":" when it names a packed file.
inline bool IsPackedName(std::string_view path) { return !path.empty() && path[0] == ':'; }

// ASCII case folding, which is what names written on other systems need.
bool EqualNoCase(std::string_view a, std::string_view b);

// True when the folder is a real folder (not a link) owned by this user that
// no one else may read, write or enter.
bool IsPrivateFolder(const std::string& folder);

// $XDG_RUNTIME_DIR without a trailing "/" when it is set, absolute, a real
// folder of this user and not writable by others; "" otherwise.
std::string UsableRuntimeFolder();

// Bytes from the kernel's random source; false when it gave none.
bool FillRandomBytes(void* buffer, std::size_t count);

}  // namespace hv::system_local
