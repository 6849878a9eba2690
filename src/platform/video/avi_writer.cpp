// AVI files over FFmpeg's muxer and encoders (video.h).
//
// Contents: codecs / the temporary file / frames / the writer
#include "platform/video.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/files.h"
#include "platform/video/ffmpeg_calls.h"


namespace hv {

// ---- Codecs ------------------------------------------------------------------

namespace {

// One row of the codec table. The two flags are copied into AviCodecInfo for the dialog and also
// steer OpenAviWriter: `quality` decides whether a data rate or quality is set at all, `keyframes`
// whether keyframeEvery is used.
struct CodecRow {
  int codec;
  const char* name;
  AVCodecID id;
  const char* encoderName;  // nullptr: the library's default encoder of the id
  bool quality, keyframes;
};

constexpr CodecRow CodecRows[] = {
    {AviUncompressed, "Uncompressed (full frames)", AV_CODEC_ID_RAWVIDEO, nullptr, false, false},
    {AviMotionJpeg, "Motion JPEG", AV_CODEC_ID_MJPEG, nullptr, true, false},
    {AviMpeg4, "MPEG-4 Part 2", AV_CODEC_ID_MPEG4, nullptr, true, true},
    {AviLossless, "FFV1 (lossless)", AV_CODEC_ID_FFV1, nullptr, false, false},
    {AviH264, "H.264", AV_CODEC_ID_H264, "libx264", true, true},
};

// Tries the named encoder first and falls back to the library's default for the id, so H.264 is
// still offered when libx264 is absent but another H.264 encoder is there. nullptr means the codec
// cannot be used on this system.
const AVCodec* EncoderOf(const CodecRow& row) {
  if (Ffmpeg() == nullptr) return nullptr;
  const AVCodec* codec = row.encoderName ? Ffmpeg()->avcodec_find_encoder_by_name(row.encoderName) : nullptr;
  return codec ? codec : Ffmpeg()->avcodec_find_encoder(row.id);
}

const CodecRow* RowOf(int codec) {
  for (const CodecRow& row : CodecRows)
    if (row.codec == codec) return &row;
  return nullptr;
}

}  // namespace

std::vector<AviCodecInfo> AviCodecs() {
  // Built once, on the first call; later calls copy the same list.
  static const std::vector<AviCodecInfo> list = [] {
    std::vector<AviCodecInfo> out;
    for (const CodecRow& row : CodecRows)
      if (EncoderOf(row) != nullptr) out.push_back({row.codec, row.name, row.quality, row.keyframes});
    return out;
  }();
  return list;
}

const AviCodecInfo* FindAviCodec(int codec) {
  // The static copy keeps the returned pointers valid for the rest of the run; a pointer into a
  // temporary from AviCodecs() would dangle.
  static const std::vector<AviCodecInfo> list = AviCodecs();
  for (const AviCodecInfo& info : list)
    if (info.codec == codec) return &info;
  return nullptr;
}

// ---- The temporary file ---------------------------------------------------------

namespace {

// A temporary file beside the target named as SaveFilePathFor names it,
// made exclusively; the descriptor, or -errno.
int CreateTempBeside(const std::string& target, std::string* temp) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long long seed =
        (unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count() ^
        ((unsigned long long)getpid() << 32) ^ (unsigned long long)(++counter * 2654435761u);
    const std::string candidate = SaveFilePathFor(target, seed & 0xFFFFFFFFull);
    const int fd = open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      *temp = candidate;
      return fd;
    }
    // Only a name already taken is worth another seed; another error, such as a missing folder,
    // would just repeat.
    if (errno != EEXIST) return -errno;
  }
  return -EEXIST;
}

// A full disk, an exceeded quota and a file over the size limit all read as AviDiskFull.
int ErrorOfErrno(int e) { return (e == ENOSPC || e == EDQUOT || e == EFBIG) ? AviDiskFull : AviWriteFailed; }

// ---- Frames ------------------------------------------------------------------------

struct Writer {
  std::string target, temp;
  int fd = -1;
  int ioError = AviOk;  // the first failed write or seek
  // `position` is where the next write lands and `end` the highest byte reached. They differ once
  // the muxer seeks back to patch its headers.
  std::int64_t position = 0, end = 0;
  int width = 0, height = 0, bits = 24;
  int codec = AviUncompressed;
  std::int64_t frames = 0;
  bool failed = false;
  // Writer has no destructor that frees these, so whoever drops a Writer that holds them must call
  // Release first.
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  std::vector<std::uint8_t> padded;  // source padded to the encoder's size
};

// The I/O context keeps a raw pointer to its Writer, so the object must not move. The unique_ptr
// keeps its address fixed while ownership passes from OpenAviWriter to the map and on to
// FinishAviWriter.
std::map<AviWriter, std::unique_ptr<Writer>> g_writers;
AviWriter g_nextWriter = 1;

// The muxer's write callback. pwrite takes an explicit offset, so the descriptor's own offset
// plays no part, and a short write is continued: if 40000 of 65536 bytes go out, the next round
// writes 25536 at position + 40000. `position` moves only when the whole block is written.
int WritePacket(void* opaque, std::uint8_t* data, int size) {
  auto* w = static_cast<Writer*>(opaque);
  // The first error sticks: later blocks are refused, and callers can still learn the original
  // cause from ioError.
  if (w->ioError != AviOk) return AVERROR(EIO);
  std::int64_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(w->fd, data + done, std::size_t(size - done), off_t(w->position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      w->ioError = ErrorOfErrno(errno);
      return AVERROR(errno);
    }
    // Zero bytes written counts as a full disk; going round again could loop forever.
    if (n == 0) {
      w->ioError = AviDiskFull;
      return AVERROR(ENOSPC);
    }
    done += n;
  }
  w->position += size;
  if (w->position > w->end) w->end = w->position;
  return size;
}

// The muxer's seek callback. It only changes `position`, and `end` grows on the next write, not
// here. AVSEEK_SIZE asks for the file's length and must leave the position alone.
std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
  auto* w = static_cast<Writer*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return w->end;
  std::int64_t to = offset;
  if (whence == SEEK_CUR) to = w->position + offset;
  else if (whence == SEEK_END) to = w->end + offset;
  else if (whence != SEEK_SET) return AVERROR(EINVAL);
  if (to < 0) return AVERROR(EINVAL);
  w->position = to;
  return to;
}

// Frees whatever has been made so far, so it suits a half-opened writer as well as a finished one.
// With removeTemp it also unlinks the temporary file; a successful finish passes false, since the
// file then bears the target's name.
void Release(Writer* w, bool removeTemp) {
  if (w->encoder) Ffmpeg()->avcodec_free_context(&w->encoder);
  if (w->frame) Ffmpeg()->av_frame_free(&w->frame);
  if (w->packet) Ffmpeg()->av_packet_free(&w->packet);
  if (w->scaler) Ffmpeg()->sws_freeContext(w->scaler);
  w->scaler = nullptr;
  if (w->format) Ffmpeg()->avformat_free_context(w->format);
  w->format = nullptr;
  if (w->io) {
    // The buffer is freed through the context because the library may have replaced the one handed
    // to it in OpenAviWriter.
    Ffmpeg()->av_freep(&w->io->buffer);
    Ffmpeg()->avio_context_free(&w->io);
  }
  if (w->fd >= 0) close(w->fd);
  w->fd = -1;
  if (removeTemp && !w->temp.empty()) unlink(w->temp.c_str());
  w->temp.clear();
}

Writer* Find(AviWriter handle) {
  auto it = g_writers.find(handle);
  return it == g_writers.end() ? nullptr : it->second.get();
}

// The format the encoder is opened with. FillBitmapFrame relies on the uncompressed pair, a
// palette for 8 bits and B, G, R bytes for 24; for the other codecs the scaler converts into the
// format chosen here.
AVPixelFormat EncoderPixelFormat(int codec, int bits) {
  switch (codec) {
    case AviUncompressed: return bits == 8 ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_BGR24;
    case AviMotionJpeg: return AV_PIX_FMT_YUVJ420P;
    case AviLossless: return bits == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR0;
    default: return AV_PIX_FMT_YUV420P;
  }
}

// 4:2:0 encoders take even sizes only.
bool NeedsEvenSize(AVPixelFormat f) { return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUV420P; }

// Quality 1..100 as an encoder scale 31..2 (smaller is better).
int QualityScale(int quality) {
  // Values outside the range are clamped first. Quality 100 gives 2, quality 1 gives 2 + 99 * 29 /
  // 99 = 31, and the default 75 gives 2 + 725 / 99 = 9.
  const int q = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  return 2 + (100 - q) * 29 / 99;
}

// Moves every packet the encoder has ready into the muxer. EAGAIN means it wants another frame,
// and EOF that it has been flushed; both are the normal end of the loop. One frame may yield no
// packet at all.
bool Drain(Writer* w) {
  for (;;) {
    const int r = Ffmpeg()->avcodec_receive_packet(w->encoder, w->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    // The encoder counts in frames, but the muxer may have picked another time base for the stream
    // when the header was written.
    Ffmpeg()->av_packet_rescale_ts(w->packet, w->encoder->time_base, w->stream->time_base);
    w->packet->stream_index = w->stream->index;
    const int written = Ffmpeg()->av_interleaved_write_frame(w->format, w->packet);
    Ffmpeg()->av_packet_unref(w->packet);
    if (written < 0) return false;
  }
}

// The uncompressed frame: bottom-up rows, R and B swapped for 24 bits, and
// the grey palette beside 8-bit rows.
void FillBitmapFrame(Writer* w, const std::uint8_t* pixels) {
  const int bpp = w->bits / 8;
  for (int y = 0; y < w->height; ++y) {
    // Counts source rows from the bottom: with a height of 3, output row 0 reads source row 2. The
    // output row is found through linesize, which may be wider than the pixels because of padding.
    const std::uint8_t* src = pixels + std::size_t(w->height - 1 - y) * std::size_t(w->width) * bpp;
    std::uint8_t* dst = w->frame->data[0] + std::size_t(y) * std::size_t(w->frame->linesize[0]);
    if (bpp == 1) {
      std::memcpy(dst, src, std::size_t(w->width));
      continue;
    }
    for (int x = 0; x < w->width; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  if (bpp == 1) {
    auto* palette = reinterpret_cast<std::uint32_t*>(w->frame->data[1]);
    // Each entry is opaque with equal R, G and B, so index 128 becomes 0xFF808080 and a grey byte
    // serves as its own index.
    for (std::uint32_t i = 0; i < 256; ++i) palette[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
  }
}

// A compressed frame: the source padded to the encoder's size by repeating
// its last column and row, then converted.
void FillScaledFrame(Writer* w, const std::uint8_t* pixels) {
  const int bpp = w->bits / 8;
  const int ew = w->encoder->width, eh = w->encoder->height;
  const std::uint8_t* source = pixels;
  // A 5 x 3 source for a 6 x 4 encoder gets column 5 from column 4 and row 3 from row 2. `padded`
  // was sized in OpenAviWriter under this same condition.
  if (ew != w->width || eh != w->height) {
    for (int y = 0; y < eh; ++y) {
      const int sy = y < w->height ? y : w->height - 1;
      std::uint8_t* dst = w->padded.data() + std::size_t(y) * std::size_t(ew) * bpp;
      std::memcpy(dst, pixels + std::size_t(sy) * std::size_t(w->width) * bpp, std::size_t(w->width) * bpp);
      for (int x = w->width; x < ew; ++x) std::memcpy(dst + x * bpp, dst + (w->width - 1) * bpp, std::size_t(bpp));
    }
    source = w->padded.data();
  }
  const std::uint8_t* planes[1] = {source};
  // Without padding ew equals the source width, so this stride fits both sources.
  const int strides[1] = {ew * bpp};
  Ffmpeg()->sws_scale(w->scaler, planes, strides, 0, eh, w->frame->data, w->frame->linesize);
}

}  // namespace

// ---- The writer ---------------------------------------------------------------------

AviWriter OpenAviWriter(std::string_view path, int width, int height, int bitsPerPixel, int framesPerSecond,
                        const AviOptions& options, int* error) {
  auto fail = [error](int code) {
    if (error) *error = code;
    return AviWriter(0);
  };
  if (error) *error = AviOk;
  if (Ffmpeg() == nullptr) return fail(AviFormatRefused);
  // The encoders' statistics are no business of the program's output.
  Ffmpeg()->av_log_set_level(AV_LOG_ERROR);
  if (path.empty() || width <= 0 || height <= 0 || width > 32768 || height > 32768 ||
      (bitsPerPixel != 24 && bitsPerPixel != 8) || framesPerSecond <= 0 || framesPerSecond > 1000)
    return fail(AviBadParameters);
  const CodecRow* row = RowOf(options.codec);
  const AVCodec* codec = row ? EncoderOf(*row) : nullptr;
  if (codec == nullptr) return fail(AviFormatRefused);

  auto w = std::make_unique<Writer>();
  w->target = ResolvePath(path);
  w->width = width;
  w->height = height;
  w->bits = bitsPerPixel;
  w->codec = options.codec;
  // Checked before anything is created, so these refusals have nothing to clean up.
  if (FolderExists(w->target) || FileIsReadOnly(w->target)) return fail(AviCannotOpen);
  // What killed writes left in the folder, where their writer is gone.
  RemoveStaleSaveFiles(w->target, 3600, 200);
  w->fd = CreateTempBeside(w->target, &w->temp);
  if (w->fd < 0) return fail(AviCannotOpen);

  const AVOutputFormat* avi = Ffmpeg()->av_guess_format("avi", nullptr, nullptr);
  if (avi == nullptr || Ffmpeg()->avformat_alloc_output_context2(&w->format, avi, nullptr, nullptr) < 0) {
    Release(w.get(), true);
    return fail(AviCannotOpen);
  }
  constexpr int IoBufferSize = 1 << 16;
  auto* buffer = static_cast<std::uint8_t*>(Ffmpeg()->av_malloc(IoBufferSize));
  w->io = buffer ? Ffmpeg()->avio_alloc_context(buffer, IoBufferSize, 1, w.get(), nullptr, WritePacket, SeekPacket) : nullptr;
  if (w->io == nullptr) {
    // Until the context exists the buffer is still ours; after that Release frees it through the
    // context.
    Ffmpeg()->av_free(buffer);
    Release(w.get(), true);
    return fail(AviCannotOpen);
  }
  // Lets the muxer go back and fill in sizes and counts that it knows only at the end.
  w->io->seekable = AVIO_SEEKABLE_NORMAL;
  w->format->pb = w->io;
  w->format->flags |= AVFMT_FLAG_CUSTOM_IO;

  const AVPixelFormat pixelFormat = EncoderPixelFormat(options.codec, bitsPerPixel);
  const bool even = NeedsEvenSize(pixelFormat);
  w->encoder = Ffmpeg()->avcodec_alloc_context3(codec);
  w->stream = Ffmpeg()->avformat_new_stream(w->format, nullptr);
  w->frame = Ffmpeg()->av_frame_alloc();
  w->packet = Ffmpeg()->av_packet_alloc();
  if (!w->encoder || !w->stream || !w->frame || !w->packet) {
    Release(w.get(), true);
    return fail(AviCannotOpen);
  }
  AVCodecContext* e = w->encoder;
  // Rounds up to even: 5 becomes 6, and 6 stays 6. WriteAviFrame still takes frames of the
  // caller's size.
  e->width = even ? (width + 1) & ~1 : width;
  e->height = even ? (height + 1) & ~1 : height;
  e->time_base = AVRational{1, framesPerSecond};
  e->framerate = AVRational{framesPerSecond, 1};
  e->pix_fmt = pixelFormat;
  e->gop_size = row->keyframes ? (options.keyframeEvery < 1 ? 1 : options.keyframeEvery) : 1;
  // Without B-frames packets leave the encoder in display order, which suits AVI, as it stores no
  // presentation times.
  if (row->keyframes) e->max_b_frames = 0;
  if (pixelFormat == AV_PIX_FMT_YUVJ420P) e->color_range = AVCOL_RANGE_JPEG;
  // A data rate takes precedence over the quality, and both are ignored for codecs without a
  // quality setting.
  if (options.kbitsPerSecond > 0 && row->quality) {
    e->bit_rate = std::int64_t(options.kbitsPerSecond) * 1000;
  } else if (row->quality) {
    if (options.codec == AviH264) {
      // x264's scale runs the other way, with smaller being better: quality 100 gives 51 - 41 =
      // 10, 75 gives 51 - 30 = 21 and 1 gives 51.
      Ffmpeg()->av_opt_set_int(e->priv_data, "crf", 51 - (options.quality < 1 ? 1 : options.quality) * 41 / 100, 0);
    } else {
      e->flags |= AV_CODEC_FLAG_QSCALE;
      e->global_quality = FF_QP2LAMBDA * QualityScale(options.quality);
    }
  }
  if (options.codec == AviMotionJpeg) e->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
  // Must be set before the encoder is opened, since the codec's header data is made then and
  // copied to the stream's parameters just after.
  if (w->format->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (Ffmpeg()->avcodec_open2(e, codec, nullptr) < 0 || Ffmpeg()->avcodec_parameters_from_context(w->stream->codecpar, e) < 0) {
    Release(w.get(), true);
    return fail(AviFormatRefused);
  }
  w->stream->time_base = e->time_base;
  w->stream->avg_frame_rate = e->framerate;
  w->stream->r_frame_rate = e->framerate;

  w->frame->format = pixelFormat;
  w->frame->width = e->width;
  w->frame->height = e->height;
  if (Ffmpeg()->av_frame_get_buffer(w->frame, 0) < 0) {
    Release(w.get(), true);
    return fail(AviCannotOpen);
  }
  if (options.codec != AviUncompressed) {
    const AVPixelFormat from = bitsPerPixel == 8 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_RGB24;
    // Both sizes are the same, so the scaler only converts pixel formats; FillScaledFrame has
    // already done any padding.
    w->scaler = Ffmpeg()->sws_getContext(e->width, e->height, from, e->width, e->height, pixelFormat, SWS_POINT, nullptr,
                               nullptr, nullptr);
    if (w->scaler == nullptr) {
      Release(w.get(), true);
      return fail(AviFormatRefused);
    }
    if (e->width != width || e->height != height)
      w->padded.assign(std::size_t(e->width) * std::size_t(e->height) * std::size_t(bitsPerPixel / 8), 0);
  }
  // Classic bitmaps are stored bottom-up, as every player expects them.
  AVDictionary* muxerOptions = nullptr;
  // Goes together with the row flip in FillBitmapFrame; changing one without the other turns
  // uncompressed videos upside down.
  Ffmpeg()->av_dict_set(&muxerOptions, "flipped_raw_rgb", "1", 0);
  const int header = Ffmpeg()->avformat_write_header(w->format, &muxerOptions);
  Ffmpeg()->av_dict_free(&muxerOptions);
  if (header < 0) {
    const int code = w->ioError != AviOk ? w->ioError : AviFormatRefused;
    Release(w.get(), true);
    return fail(code);
  }
  // The handle is given out only once the header is accepted, so a failed open leaves no entry in
  // the map.
  const AviWriter handle = g_nextWriter++;
  g_writers[handle] = std::move(w);
  return handle;
}

bool WriteAviFrame(AviWriter handle, const std::uint8_t* pixels) {
  Writer* w = Find(handle);
  if (w == nullptr || w->failed || pixels == nullptr) return false;
  // The encoder may still hold a reference to the last frame's buffer. This call gives the frame a
  // buffer of its own in that case, so it must come before the pixels are filled in.
  if (Ffmpeg()->av_frame_make_writable(w->frame) < 0) {
    w->failed = true;
    return false;
  }
  if (w->codec == AviUncompressed) FillBitmapFrame(w, pixels);
  else FillScaledFrame(w, pixels);
  // The time base is one frame, so the frame number is the time stamp: at 25 frames per second,
  // frame 50 shows at second 2.
  w->frame->pts = w->frames;
  w->frame->key_frame = 0;
  w->frame->pict_type = AV_PICTURE_TYPE_NONE;
  // ioError is checked as well, so a failed write counts even when the library's calls report
  // success.
  if (Ffmpeg()->avcodec_send_frame(w->encoder, w->frame) < 0 || !Drain(w) || w->ioError != AviOk) {
    w->failed = true;
    return false;
  }
  ++w->frames;
  return true;
}

bool FinishAviWriter(AviWriter handle, int* error) {
  auto it = g_writers.find(handle);
  if (error) *error = AviOk;
  if (it == g_writers.end()) {
    if (error) *error = AviBadParameters;
    return false;
  }
  // Taken out of the map first, so the handle is dead whichever way the function returns.
  std::unique_ptr<Writer> w = std::move(it->second);
  g_writers.erase(it);
  auto fail = [&](int code) {
    // A recorded write error is more exact than the caller's general code, so a full disk is
    // reported as such.
    if (error) *error = w->ioError != AviOk ? w->ioError : code;
    Release(w.get(), true);
    return false;
  };
  if (w->failed) return fail(AviWriteFailed);
  // A null frame tells the encoder that no more will come; Drain then collects what it was holding
  // back.
  if (Ffmpeg()->avcodec_send_frame(w->encoder, nullptr) < 0 || !Drain(w.get())) return fail(AviWriteFailed);
  // Writes the index and patches the header, so it has to follow the last packet.
  if (Ffmpeg()->av_write_trailer(w->format) < 0) return fail(AviWriteFailed);
  Ffmpeg()->avio_flush(w->io);
  // avio_flush returns nothing, so failures of the last writes show only here.
  if (w->ioError != AviOk || w->io->error < 0) return fail(AviWriteFailed);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file. EINVAL means that this descriptor does not support syncing.
  if (fsync(w->fd) != 0 && errno != EINVAL) return fail(ErrorOfErrno(errno));
  struct stat old {};
  // The temporary file was made with the user's default mode; a replaced
  // file keeps its own.
  if (stat(w->target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)fchmod(w->fd, old.st_mode & 07777);
  if (close(w->fd) != 0 && errno != EINTR) {
    // Cleared before failing, so that Release does not close the same number twice.
    w->fd = -1;
    return fail(ErrorOfErrno(errno));
  }
  w->fd = -1;
  if (rename(w->temp.c_str(), w->target.c_str()) != 0) return fail(AviReplaceFailed);
  // The name no longer exists after the rename, so there is nothing left to unlink.
  w->temp.clear();
  SyncFolder(FolderOf(w->target).empty() ? std::string("./") : FolderOf(w->target));
  Release(w.get(), false);
  return true;
}

void AbandonAviWriter(AviWriter handle) {
  auto it = g_writers.find(handle);
  if (it == g_writers.end()) return;
  // Must precede the erase, which would free the Writer but neither close the descriptor nor
  // remove the file.
  Release(it->second.get(), true);
  g_writers.erase(it);
}

std::int64_t AviBytesWritten(AviWriter handle) {
  const Writer* w = Find(handle);
  // The highest offset written, so header patches are not counted twice. Bytes still in the I/O
  // buffer are not included, and an unknown handle gives 0.
  return w ? w->end : 0;
}

}  // namespace hv
