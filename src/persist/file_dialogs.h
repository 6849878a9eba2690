// The file dialogs of the program as the frame and the editors call them.
//
// This is their least form until the dialogs are built: the platform's
// open dialog with the image filters, starting in the program folder.
#pragma once

#include <string>

namespace hv {

// The open dialog for BMP, JPG, PNG, PCX, TGA and TIF files; the chosen path
// is left in CurrentFilePath ("" when cancelled).
void SelectImageFile(int ownerForm, const std::string& title);

}  // namespace hv
