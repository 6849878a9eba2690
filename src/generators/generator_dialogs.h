// The object generators as the menus and pop-ups call them: the primitive
// dialog, the 3D text tool, NURBS patches and formula surfaces.
#pragma once

namespace hv {

// The primitive's menu item id (121..133 from the picture sub-menus, 55 the
// billboard); creates the object when the dialog closes with OK.
void RunPrimitiveDialog(int itemId);
void RunTextToolDialog();
void RunNurbsDialog();
// Appends a patch from the next-patch values (mesh/nurbs.h); reports and
// appends nothing at the object limit or without room.
void CreateNurbsObject();
void RunFormulaSurfaceDialog();
// ClearFormula (formula.h) empties the formula surface's formula.

// The highest subdivision level the NURBS pop-up offers (ids 252..267).
constexpr int NurbsSubdivisionLevelMax = 15;
// The NURBS commands of the viewport pop-up: the level (0..), the ids
// 240..243 and 244..247 naming one of four sides.
void SetNurbsSubdivision(int level);
void ConvertNurbsToMesh();
void AddNurbsRowOrColumn(int id);
void RemoveNurbsRowOrColumn(int id);

}  // namespace hv
