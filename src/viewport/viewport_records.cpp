// The viewport records' blocks (viewport_records.h).
#include "viewport/viewport_records.h"

#include "platform/system.h"

namespace hv {

// Deletes or frees what a record owns and zeroes the handles and pointers, so a repeated call
// finds no bitmap to delete.
void FreeViewportSurfaces(int n) {
  ViewportRecord& r = ViewportRecords[n];
  if (r.Bitmap != 0) DeleteObject(r.Bitmap);
  r.Bitmap = 0;
  HeapFree(r.ColourBuffer);
  HeapFree(r.DepthBuffer);
  r.ColourBuffer = nullptr;
  r.DepthBuffer = nullptr;
}

void FreeViewportPicture(int n) {
  ViewportRecord& r = ViewportRecords[n];
  if (r.PictureBitmap != 0) DeleteObject(r.PictureBitmap);
  HeapFree(r.PictureRgb);
  // Cleared so that no freed picture stays reachable.
  r.PictureBitmap = 0;
  r.PictureRgb = nullptr;
  r.PictureWidth = r.PictureHeight = 0;
}

}  // namespace hv
