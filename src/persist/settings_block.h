// The render-settings block of the project file and the activity log:
// ">SETTING" .. ">END_SETTING", right after the header and the thumbnail.
// It carries the render settings (render/render_settings.h), the particle
// limits, the animation range and a few editing states (object group,
// view centre and zoom of the axis views, selection mode, current frame).
// WriteSettingsBlock and ReadSettingsBlock are declared with the other
// blocks in project_blocks.h.
//
// Undo snapshots carry only the editing states and the animation range,
// never the render settings, so undo leaves them alone; a merged file
// changes none of them. Switches are bare tags written only when on.
//
// Values read that size buffers, bound recursion, index tables or divide
// are held to the ranges the dialogs allow: image size 32..12000, tracing
// depths 1..25, anti-aliasing depth -1 or 1..4, object group 1..8, motion
// blur 1..10 frames and 0..5 in-betweens, at least 1 frame per second,
// coordinate mapping 0.001..9.999, particle limits 10000..10000000,
// volumetric quality at least 1, gather counts 5..5000.
//
// Old files also carry the background's star-field switch (">STARFIELD_ON";
// files before 10.03 without it have the star field off).
#pragma once
