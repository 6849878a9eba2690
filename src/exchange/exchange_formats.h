// The mesh import and export formats as the file commands call them: OBJ,
// 3DS, DXF and RAW in, and OBJ, 3DS, VRML 2.0, STL, DirectX .x, RAW and
// DXF out. Each works on CurrentFilePath (persist/project_file.h); the
// importers replace the scene on Open and merge on Merge; the exporters
// write the whole scene (mode 1) or the objects shown in the current object
// group (mode 2).
#pragma once

#include "exchange/dxf_format.h"
#include "exchange/obj_format.h"
#include "exchange/raw_stl_format.h"
#include "exchange/tds_format.h"
#include "exchange/vrml_x_format.h"
