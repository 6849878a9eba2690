// Reads an AVI file back with FFmpeg's own demuxer and decoders: the
// stream's size, rate and frame count as the container states them, and
// every decoded frame as packed RGB rows, top first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace hv::avitest {

// Holds what FFmpeg reports about a one-stream AVI, so tests can compare it with what was written.
// ReadAvi opens the file, copies the container's figures, then feeds each packet to a decoder and
// converts the pictures that come out. Failure shows in how much is filled in: opened stays false
// if the container is unusable, while a missing decoder leaves opened true and frames empty.
struct ReadBack {
  bool opened = false;
  std::string format;  // the demuxer's name
  AVCodecID codec = AV_CODEC_ID_NONE;
  int width = 0, height = 0;
  AVRational rate{0, 1};
  std::int64_t statedFrames = 0;  // the header's count
  int bitsPerCodedSample = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // decoded, RGB
  std::vector<int> packetSizes;
};

inline ReadBack ReadAvi(const std::string& path) {
  ReadBack r;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return r;
  if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
    avformat_close_input(&format);
    return r;
  }
  r.opened = true;
  r.format = format->iformat->name;
  AVStream* stream = format->streams[0];
  r.codec = stream->codecpar->codec_id;
  r.width = stream->codecpar->width;
  r.height = stream->codecpar->height;
  r.rate = stream->avg_frame_rate;
  r.statedFrames = stream->nb_frames;
  r.bitsPerCodedSample = stream->codecpar->bits_per_coded_sample;
  const AVCodec* codec = avcodec_find_decoder(r.codec);
  AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
  // The figures above are already stored, so they survive when no decoder can be set up.
  if (decoder == nullptr || avcodec_parameters_to_context(decoder, stream->codecpar) < 0 ||
      avcodec_open2(decoder, codec, nullptr) < 0) {
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return r;
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto take = [&] {
    // One packet may yield no frame or several, so this drains the decoder until it has nothing
    // ready.
    while (avcodec_receive_frame(decoder, frame) == 0) {
      std::vector<std::uint8_t> rgb(std::size_t(r.width) * std::size_t(r.height) * 3);
      SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), r.width,
                                       r.height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
      std::uint8_t* planes[1] = {rgb.data()};
      // Rows are packed with no padding: a width of 33 gives a stride of 99 bytes.
      const int strides[1] = {r.width * 3};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
      sws_freeContext(sws);
      r.frames.push_back(std::move(rgb));
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    // Sizes are noted before decoding, so a packet the decoder refuses still counts.
    r.packetSizes.push_back(packet->size);
    if (avcodec_send_packet(decoder, packet) >= 0) take();
    av_packet_unref(packet);
  }
  // A null packet starts the flush; without it, frames the decoder holds back would be lost.
  avcodec_send_packet(decoder, nullptr);
  take();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return r;
}

}  // namespace hv::avitest
