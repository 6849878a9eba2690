// The frame files of an animation render: up to three plain files of
// equally sized frames (colour, alpha, depth) that the render appends to
// after every frame and that the frame player, the image-sequence and video
// writers and the image saver read back.
//
// File layout, no header in any of them, frame k (1-based) of a W x H
// animation at (k - 1) x frame size:
//   colour  W x H x 3 bytes: rows from the top, each W pixels R, G, B
//   alpha   W x H bytes:     rows from the top, 0 transparent .. 255 covered
//   depth   W x H bytes:     rows from the top, 255 nearest hit .. 0 farthest
//                            hit, 0 where nothing was hit
// The names, the frame size, the count and the rate are render_control.h's
// AnimationFrameFiles (0 colour, 1 alpha, 2 depth), AnimationFrameWidth,
// AnimationFrameHeight, AnimationFramesStored, AnimationFrameRate and
// AnimationFrameSeconds. A reader always takes the stored size, never the
// size of the render buffer, which a later single image may have changed.
//
// The files hold the user's rendered images: each is created exclusively
// (mode 0600, never through a link) in the private state folder of this
// user (mode 0700), which outlives a crash so that the activity log can
// hand them back. Main thread only.
//
// Contents: state / creating and deleting / storing / reading
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hv {

// The name prefix of the frame files ("QZA" + eight of [0-9A-Z] + ".tmp").
constexpr const char* FrameFileNamePrefix = "QZA";
// The three channels of the frame files.
enum FrameChannel : int { FrameChannelRgb = 0, FrameChannelAlpha = 1, FrameChannelDepth = 2 };

// ---- State -------------------------------------------------------------------

// Calls of StoreAnimationFrame in this render; with fields its parity tells
// a first field from a second.
inline std::int32_t StoredFieldCount = 0;
// Set after a ray-traced animation of several frames until it is saved or
// replaced.
inline std::uint8_t AnimationUnsaved = 0;
// Set while the render window shows the stored animation (its player).
inline std::uint8_t StoredAnimationShown = 0;
// The frame (1-based) the player shows.
inline std::int32_t PlayerShownFrame = 1;
// What the player (editors/render/frame_player.h) has read of the colour
// frame file, kept here so that a render can stop it: the file's channel
// (0 while it is closed), the frame whose pixels are in RenderBuffer (one
// ahead of PlayerShownFrame between two frame times) and the byte
// position of the next read.
inline int PlayerFileChannel = 0;
inline std::int32_t PlayerLoadedFrame = 0;
inline std::int64_t PlayerFilePosition = 0;
// A render of fields (two interlaced half-frames per frame) is the
// tracer's FieldRenderActive (raytrace/render_buffers.h). Failures go to
// LastErrorCode (ui/alerts.h): 11 no room on the drive, 43 an unusable
// ring file, 297 a frame-file write error.

// ---- Creating and deleting ---------------------------------------------------------

// The folder the frame files live in, with its trailing "/"; "" when there
// is none.
std::string FrameFileFolder();
// Bytes of one frame of a channel: W x H x 3 for colour, W x H otherwise.
std::int64_t FrameFileFrameBytes(int channel, int width, int height);
// Deletes the frame files that exist (only files of ours: regular files,
// not links, directly in FrameFileFolder with an own name) and forgets all
// three names; the count goes to 0.
void DeleteFrameFiles();
// Creates the empty colour file and, when asked, the alpha and depth files,
// for frames of w x h at the given rate; false (nothing left behind, no
// name kept) when a file cannot be made.
bool CreateFrameFiles(bool alpha, bool depth, int width, int height, int framesPerSecond);

// ---- Storing -------------------------------------------------------------------

// Appends the current image (RenderBuffer, AlphaBuffer, the grey depth) to
// the frame files that exist, or, for the second field of a field render,
// merges it into the last frame. No room: LastErrorCode 11 and the stop
// request; a write error: 297 and the stop request. The activity log is
// rewritten after every stored frame.
void StoreAnimationFrame();
// Writes every second row of the w x h source (bytesPerPixel 3 or 1) over
// the last stored frame of the open channel: rows 0, 2, 4, .. with
// FieldDominance 1, rows 1, 3, 5, .. otherwise. False on a write error.
bool MergeFieldIntoFrame(int channel, int bytesPerPixel, const std::uint8_t* source, int width,
                         int height, std::int32_t frameCount);
// Fills the w x h buffer from DepthBuffer: hits from 255 (nearest) to 0
// (farthest), all hits 255 when they share one depth; pixels without a hit
// are left as they are.
void DepthToGrey(int width, int height, std::uint8_t* buffer);

// ---- Reading ---------------------------------------------------------------------

// Frame `frame` (1..AnimationFramesStored) of a channel, read with the
// stored size into `out` (resized to the frame's bytes). False, `out`
// emptied, when the channel has no file, the frame is out of range or the
// read fails.
bool ReadStoredFrame(int channel, std::int32_t frame, std::vector<std::uint8_t>& out);
// The alpha (or, without alpha, the depth) frame that the player shows into
// the w x h buffer: only while the stored animation is shown, with more
// than one frame, a render buffer, the wanted channel's file and w x h the
// stored size. False otherwise or on a read error.
bool ReadStoredChannelFrame(std::uint8_t* buffer, int width, int height, bool alpha, bool depth);

// ---- The player's file ----------------------------------------------------------

// Stops the frame player and closes the frame file it reads (a render, an
// export or a closed window stops it; the player's window part redraws
// itself from FramePlaybackRunning and StoredAnimationShown).
void StopFramePlayback();
// Opens the colour frame file for the player; false when it is gone.
bool OpenPlayerFile();
void ClosePlayerFile();

}  // namespace hv
