// File channels: reads by byte, line and block, exact positions through
// the buffers, skips, packed files and reported write failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/random.h"
#include "scratch_folder.h"

namespace hv {
namespace {

using test::ReadWholeFile;
using test::ScratchFolder;
using test::WriteWholeFile;

// Exercises buffered file channels by writing known bytes into a scratch folder, opening them and
// comparing what each call returns with the expected lines, bytes, positions and error numbers.
// OpenWith prepares the reading cases: it writes the bytes first and opens the path afterwards, so
// the channel starts on finished contents. A channel is a plain number where 0 means the open
// failed; after a later failure the cause is asked with FileLastError on that same number. Packed
// resources go through the same calls under names that begin with a colon.
Channel OpenWith(const std::string& path, const std::string& bytes) {
  WriteWholeFile(path, bytes);
  return OpenFile(path, FileMode::Read);
}

// Reads each case twice over one channel, by ReadLine and then by ReadPairedLine. ReadLine ends a
// line at one CR or LF, so a two-byte end yields an extra empty line. ReadPairedLine takes two
// adjacent end bytes as one end, even two LFs: "a\n\nb\n" gives "a" with 2 end bytes and "b" with
// 1, where ReadLine gives "a", "" and "b". Text after the last end byte is still a line, with 0
// end bytes, but an end byte closing the file opens no further empty line.
TEST(Channels, LineEndsAsEachReaderCountsThem) {
  ScratchFolder folder;
  struct Case {
    std::string bytes;
    std::vector<std::string> single;  // ReadLine: one end byte per line
    std::vector<std::string> paired;  // ReadPairedLine: a pair is one end
    std::vector<int> pairedEnds;
  };
  const Case cases[] = {
      {"VERSION\n\r12\n\r", {"VERSION", "", "12", ""}, {"VERSION", "12"}, {2, 2}},
      {"a\r\nb\r\n", {"a", "", "b", ""}, {"a", "b"}, {2, 2}},
      {"a\r\n\r\nb\r\n", {"a", "", "", "", "b", ""}, {"a", "", "b"}, {2, 2, 2}},
      {"a\n\nb\n", {"a", "", "b"}, {"a", "b"}, {2, 1}},
      {"a\rb", {"a", "b"}, {"a", "b"}, {1, 0}},
      {"\n", {""}, {""}, {1}},
      // Line ends found on either side of a 256-byte scan window.
      {std::string(256, 'x') + "\r" + std::string(255, 'y') + "\n",
       {std::string(256, 'x'), std::string(255, 'y')}, {std::string(256, 'x'), std::string(255, 'y')}, {1, 1}},
      {std::string(300, 'x') + "\n" + std::string(600, 'y') + "\r" + "z",
       {std::string(300, 'x'), std::string(600, 'y'), "z"}, {std::string(300, 'x'), std::string(600, 'y'), "z"},
       {1, 1, 0}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    std::string path = folder / "lines.txt";
    Channel channel = OpenWith(path, c.bytes);
    ASSERT_NE(channel, 0);
    std::vector<std::string> lines;
    std::string line;
    while (ReadLine(channel, &line)) lines.push_back(line);
    EXPECT_EQ(lines, c.single);
    // The loop stops at the first failed read, so the error is checked to be the end of the file
    // and not some other failure.
    EXPECT_EQ(FileLastError(channel), FileReadPastEnd);

    // The seek must also make the channel readable again after the failed read at the end.
    ASSERT_TRUE(FileSeek(channel, 0));
    lines.clear();
    std::vector<int> ends;
    int endBytes = -1;
    while (ReadPairedLine(channel, &line, 4095, &endBytes)) {
      lines.push_back(line);
      ends.push_back(endBytes);
    }
    EXPECT_EQ(lines, c.paired);
    EXPECT_EQ(ends, c.pairedEnds);
    // The position counts text and end bytes together: "a\r\nb\r\n" gives 1 + 2 + 1 + 2 = 6, the
    // whole file.
    EXPECT_EQ(FileTell(channel), std::int64_t(c.bytes.size()));
    EXPECT_TRUE(CloseFile(channel));
  }
}

// The limit cuts the returned text, not the distance read. The first call returns 4095 characters
// but also consumes the other 95905 and the LF, so the second call starts at "next" instead of
// returning more of the same line.
TEST(Channels, LongLinesAreCutAndTheRestSkipped) {
  ScratchFolder folder;
  Channel channel = OpenWith(folder / "long.txt", std::string(100000, 'x') + "\nnext\n");
  ASSERT_NE(channel, 0);
  std::string line;
  ASSERT_TRUE(ReadLine(channel, &line, 4095));
  EXPECT_EQ(line, std::string(4095, 'x'));
  ASSERT_TRUE(ReadLine(channel, &line, 4095));
  EXPECT_EQ(line, "next");
  CloseFile(channel);
}

// Lines are taken from the read-ahead buffer a run at a time: lines and
// line-end pairs that straddle a buffer boundary, from disk and packed.
TEST(Channels, LinesAcrossBufferBoundariesReadAsWritten) {
  ScratchFolder folder;
  std::string bytes;
  std::vector<std::string> expected;
  static const char* const Ends[] = {"\n", "\r", "\r\n", "\n\r"};
  RandomState random;
  // A fixed seed repeats the same lines on each run, so a failure can be reproduced.
  SeedRandom(random, 12345);
  auto next = [&random](int n) { return std::size_t(NextRandomInt(random, n)); };
  // 300000 bytes span more than four buffers of 64 KiB, which lets random line lengths put text
  // and end pairs across the boundaries.
  while (bytes.size() < 300000) {
    // About one line in five has 5000 to 74999 characters, past the 4095 limit and at times longer
    // than a whole buffer; the others have 1 to 300.
    const std::size_t length = next(5) == 0 ? 5000 + next(70000) : 1 + next(300);  // an empty line would join two ends into one pair
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line.push_back(char('a' + next(26)));
    // Only the expected text is cut; the file gets the full line, so the final position must still
    // reach bytes.size().
    expected.push_back(line.substr(0, 4095));
    bytes += line + Ends[next(4)];
  }
  const std::string path = folder / "boundaries.txt";
  WriteWholeFile(path, bytes);
  RegisterPackedResource(":boundaries", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  for (const char* name : {path.c_str(), ":boundaries"}) {
    SCOPED_TRACE(name);
    Channel channel = OpenFile(name, FileMode::Read);
    ASSERT_NE(channel, 0);
    std::vector<std::string> lines;
    std::string line;
    while (ReadPairedLine(channel, &line, 4095)) lines.push_back(line);
    EXPECT_EQ(lines.size(), expected.size());
    // Comparing inside EXPECT_TRUE reports a mismatch as plain false instead of printing hundreds
    // of long lines.
    EXPECT_TRUE(lines == expected);
    EXPECT_EQ(FileTell(channel), std::int64_t(bytes.size()));
    CloseFile(channel);
  }
  // The name is registered again with null and size 0 while bytes still exists, because the
  // earlier call was given a pointer into that local string.
  RegisterPackedResource(":boundaries", nullptr, 0);
}

// Walks a 22-byte file that mixes text lines with a raw block: 10 bytes of header lines, 6 raw
// bytes and 6 bytes for the closing line. ReadLine stops after the LF of each "\n\r" end, so a
// ReadByte must take the CR before the next item; otherwise the next line would come back empty,
// or the block would start one byte early.
TEST(Channels, BytesBlocksAndTruncatedReads) {
  ScratchFolder folder;
  std::string bytes = ">WORD\n\r3\n\r";
  // The explicit length 6 keeps the zero byte; without it the string would end after the first
  // byte.
  bytes += std::string("\x01\x00\x0d\x0a\xff\xfe", 6);
  bytes += ">EOF\n\r";
  Channel channel = OpenWith(folder / "block.qzo", bytes);
  ASSERT_NE(channel, 0);
  std::string line;
  ASSERT_TRUE(ReadLine(channel, &line));
  EXPECT_EQ(line, ">WORD");
  EXPECT_EQ(ReadByte(channel), 0x0D);  // the CR after the LF
  ASSERT_TRUE(ReadLine(channel, &line));
  EXPECT_EQ(ReadByte(channel), 0x0D);
  // The raw bytes follow the count line at once and may hold CR and LF.
  unsigned char block[6];
  ASSERT_EQ(ReadBytes(channel, block, 6), 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 6), bytes.substr(10, 6));
  ASSERT_TRUE(ReadLine(channel, &line));
  EXPECT_EQ(line, ">EOF");
  EXPECT_EQ(ReadByte(channel), 0x0D);
  // The end is reported as soon as the last byte is taken, before any read has failed.
  EXPECT_TRUE(FileAtEnd(channel));
  EXPECT_EQ(ReadByte(channel), -1);

  // Position 19 leaves "F\n\r", so asking for 10 bytes returns 3, records the past-end error and
  // stops exactly at 22.
  ASSERT_TRUE(FileSeek(channel, std::int64_t(bytes.size()) - 3));
  unsigned char tail[10];
  EXPECT_EQ(ReadBytes(channel, tail, sizeof tail), 3u);
  EXPECT_EQ(FileLastError(channel), FileReadPastEnd);
  EXPECT_EQ(FileTell(channel), std::int64_t(bytes.size()));
  EXPECT_FALSE(ReadLine(channel, &line));
  CloseFile(channel);
}

// Mixes of reads, writes and seeks on an Update channel against a plain
// byte array: every position, byte and length must agree, also where the
// operations cross the channel's 64 KiB buffer.
TEST(Channels, PositionsStayExactThroughBufferedReadsAndWrites) {
  ScratchFolder folder;
  std::string path = folder / "mixed.bin";
  // The model holds what the file should contain and pos where the channel should stand. Each
  // lambda below performs one operation on both, so any difference shows at the step that caused
  // it.
  std::vector<unsigned char> model;
  std::int64_t pos = 0;
  Channel channel = OpenFile(path, FileMode::Update);
  ASSERT_NE(channel, 0);
  RandomState random;
  SeedRandom(random, 7);

  auto write = [&](std::size_t n) {
    std::vector<unsigned char> data(n);
    for (auto& b : data) b = (unsigned char)NextRandomInt(random, 256);
    ASSERT_TRUE(WriteBytes(channel, data.data(), n));
    // Writing after a seek beyond the end leaves a gap, which must read as zeros.
    if (model.size() < std::size_t(pos) + n) model.resize(std::size_t(pos) + n, 0);
    std::copy(data.begin(), data.end(), model.begin() + pos);
    pos += std::int64_t(n);
  };
  auto read = [&](std::size_t n) {
    std::vector<unsigned char> data(n);
    std::size_t got = ReadBytes(channel, data.data(), n);
    // After a seek beyond the end pos is larger than the model, and the unsigned subtraction would
    // wrap to a huge count; 0 bytes are left in that case.
    std::size_t left = model.size() > std::size_t(pos) ? model.size() - std::size_t(pos) : 0;
    ASSERT_EQ(got, std::min(n, left));
    ASSERT_TRUE(std::equal(data.begin(), data.begin() + got, model.begin() + pos));
    pos += std::int64_t(got);
  };
  auto readByte = [&] {
    // At or beyond the end a byte read gives -1 and must leave the position alone.
    int expected = std::size_t(pos) < model.size() ? model[std::size_t(pos)] : -1;
    ASSERT_EQ(ReadByte(channel), expected);
    if (expected >= 0) ++pos;
  };
  auto seek = [&](std::int64_t to) {
    ASSERT_TRUE(FileSeek(channel, to));
    pos = to;
  };
  auto check = [&] {
    ASSERT_EQ(FileTell(channel), pos);
    // Seeking or skipping beyond the end must not change the length; it grows when bytes are
    // written there.
    ASSERT_EQ(FileLength(channel), std::int64_t(model.size()));
  };

  // Bytes still waiting in the buffer must show in a large read that
  // starts before them, and in a byte read after a seek back.
  write(200000);
  seek(100000);
  write(10);
  // The read covers 50000 to 149999, so the ten bytes just written at 100000 lie in its middle.
  seek(50000);
  read(100000);
  seek(100005);
  readByte();
  // The byte read moved the position to 100006, so this write covers 100006 to 100008. The read
  // from 99999 to 100018 then has to show both small writes.
  write(3);
  seek(99999);
  read(20);
  check();
  // A failed ASSERT inside a lambda returns from the lambda only, so the test has to look for it
  // and stop here itself.
  if (HasFatalFailure()) return;

  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    int op = NextRandomInt(random, 5);
    // About a third of the sizes range up to 149999 and cross the buffer; the others stay below
    // 300 and mostly work inside it.
    std::size_t n = std::size_t(NextRandomInt(random, 3) == 0 ? NextRandomInt(random, 150000)
                                                             : NextRandomInt(random, 300));
    if (op == 0)
      write(n);
    else if (op == 1)
      read(n);
    else if (op == 2)
      readByte();
    else if (op == 3)  // sometimes beyond the end
      seek(NextRandomInt(random, int(model.size()) + 1000));
    else {
      // Unlike on a read channel, a skip here may pass the end, so it is expected to succeed from
      // every position.
      std::int64_t by = NextRandomInt(random, 500);
      ASSERT_TRUE(FileSkip(channel, by));
      pos += by;
    }
    check();
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(CloseFile(channel));
  std::string disk = ReadWholeFile(path);
  ASSERT_EQ(disk.size(), model.size());
  // The cast matters where char is signed: a byte 0xFF would otherwise compare as -1 against 255.
  EXPECT_TRUE(std::equal(model.begin(), model.end(), disk.begin(),
                         [](unsigned char a, char b) { return a == (unsigned char)b; }));
}

TEST(Channels, SkipRefusesNegativesAndPassingTheEndOfAReadChannel) {
  ScratchFolder folder;
  Channel channel = OpenWith(folder / "ten.bin", "0123456789");
  ASSERT_NE(channel, 0);
  ASSERT_TRUE(FileSkip(channel, 4));
  EXPECT_FALSE(FileSkip(channel, -1));
  // From position 4 a skip of 7 would land on 11 in a 10-byte file. A refused skip leaves the
  // position as it was, so the next byte is still '4'.
  EXPECT_FALSE(FileSkip(channel, 7));
  EXPECT_EQ(FileTell(channel), 4);
  EXPECT_EQ(ReadByte(channel), '4');
  EXPECT_TRUE(FileSkip(channel, 5));  // exactly to the end
  EXPECT_TRUE(FileAtEnd(channel));
  EXPECT_FALSE(FileSeek(channel, 11));
  EXPECT_FALSE(FileSeek(channel, -1));
  CloseFile(channel);

  // A channel that writes may leave a gap to fill later.
  std::string path = folder / "gap.bin";
  channel = OpenFile(path, FileMode::Write);
  ASSERT_NE(channel, 0);
  ASSERT_TRUE(WriteText(channel, "ab"));
  ASSERT_TRUE(FileSkip(channel, 3));
  ASSERT_TRUE(WriteText(channel, "z"));
  ASSERT_TRUE(CloseFile(channel));
  // "ab" ends at 2 and the skip moves to 5, so "z" is the sixth byte with three zeros before it.
  // The length is given because the expected text contains zero bytes.
  EXPECT_EQ(ReadWholeFile(path), std::string("ab\0\0\0z", 6));
}

TEST(Channels, ModesCreateTruncateKeepAndAppend) {
  ScratchFolder folder;
  std::string path = folder / "modes.txt";
  Channel channel = OpenFile(path, FileMode::Append);  // created when missing
  ASSERT_NE(channel, 0);
  ASSERT_TRUE(WriteText(channel, "one"));
  ASSERT_TRUE(CloseFile(channel));
  channel = OpenFile(path, FileMode::Append);
  // Append starts at the end of the existing contents, here after "one".
  EXPECT_EQ(FileTell(channel), 3);
  ASSERT_TRUE(FileSeek(channel, 0));
  ASSERT_TRUE(WriteText(channel, "two"));  // still goes to the end
  ASSERT_TRUE(CloseFile(channel));
  EXPECT_EQ(ReadWholeFile(path), "onetwo");

  channel = OpenFile(path, FileMode::Update);  // contents kept
  ASSERT_NE(channel, 0);
  EXPECT_EQ(FileLength(channel), 6);
  ASSERT_TRUE(WriteText(channel, "ON"));
  // Update starts at 0, so writing "ON" leaves the position at 2, on the "e" of "onetwo". Reading
  // straight after writing needs no seek between them.
  EXPECT_EQ(ReadByte(channel), 'e');
  ASSERT_TRUE(CloseFile(channel));
  EXPECT_EQ(ReadWholeFile(path), "ONetwo");

  channel = OpenFile(path, FileMode::Write);  // truncated
  EXPECT_EQ(FileLength(channel), 0);
  EXPECT_EQ(ReadByte(channel), -1);  // write only
  // The -1 from ReadByte is the same value as at the end of a file; only the error number tells a
  // refused read from an empty one.
  EXPECT_EQ(FileLastError(channel), FileBadChannel);
  ASSERT_TRUE(CloseFile(channel));
  EXPECT_EQ(ReadWholeFile(path), "");

  channel = OpenFile(path, FileMode::Read);
  EXPECT_FALSE(WriteText(channel, "x"));
  EXPECT_EQ(FileLastError(channel), FileAccessDenied);
  CloseFile(channel);
}

// A failed open returns 0 and, having no channel to ask, gives its reason through the optional
// pointer.
TEST(Channels, OpenFailuresCarryTheirErrorNumbers) {
  ScratchFolder folder;
  int error = 0;
  EXPECT_EQ(OpenFile(folder / "missing.qzo", FileMode::Read, &error), 0);
  EXPECT_EQ(error, FileNotFound);
  // The system reports ENOENT for a missing folder as well as a missing file, so errno alone
  // cannot lead to FilePathNotFound here.
  EXPECT_EQ(OpenFile(folder / "no/such/folder/x.qzo", FileMode::Write, &error), 0);
  EXPECT_EQ(error, FilePathNotFound);
  // Linux lets a folder be opened for reading, so the refusal has to come from OpenFile.
  EXPECT_EQ(OpenFile(folder.path(), FileMode::Read, &error), 0);
  EXPECT_EQ(error, FileOtherError);
  // A FIFO is refused at once instead of blocking the program.
  std::string fifo = folder / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(OpenFile(fifo, FileMode::Read, &error), 0);
  EXPECT_EQ(error, FileOtherError);

  if (geteuid() != 0) {  // root writes anything
    std::string locked = folder / "locked.txt";
    WriteWholeFile(locked, "x");
    chmod(locked.c_str(), 0400);
    EXPECT_EQ(OpenFile(locked, FileMode::Update, &error), 0);
    EXPECT_EQ(error, FileAccessDenied);
  }
}

TEST(Channels, ErrnoValuesMapToTheProgramsErrorNumbers) {
  const std::pair<int, int> table[] = {
      {ENOENT, FileNotFound},   {ENOTDIR, FilePathNotFound}, {EACCES, FileAccessDenied},
      {EPERM, FileAccessDenied}, {EROFS, FileAccessDenied},   {ETXTBSY, FileInUse},
      {ENOSPC, FileDiskFull},   {EDQUOT, FileDiskFull},      {EBADF, FileBadChannel},
      {EIO, FileOtherError},
  };
  for (auto [err, code] : table) EXPECT_EQ(FileErrorFromErrno(err), code) << err;
}

// /dev/full accepts an open but answers every write with ENOSPC. Once a write has failed, the
// channel keeps failing: later text is refused although it would fit in the buffer, and CloseFile
// returns false so that a caller who checks only the close still learns of the loss.
TEST(Channels, WritesToAFullDiskFailAndStayFailed) {
  Channel channel = OpenFile("/dev/full", FileMode::Write);
  ASSERT_NE(channel, 0);
  // A small write may wait in the buffer; the flush reports the full disk.
  WriteText(channel, "TARQ3D-QZ-BIN011\n\r");
  EXPECT_FALSE(FlushFile(channel));
  EXPECT_EQ(FileLastError(channel), FileDiskFull);
  EXPECT_FALSE(WriteText(channel, "more"));
  EXPECT_FALSE(CloseFile(channel));

  // A block larger than the buffer fails in the call itself.
  channel = OpenFile("/dev/full", FileMode::Write);
  ASSERT_NE(channel, 0);
  std::vector<char> big(200000, 'x');
  EXPECT_FALSE(WriteBytes(channel, big.data(), big.size()));
  EXPECT_EQ(FileLastError(channel), FileDiskFull);
  EXPECT_FALSE(CloseFile(channel));
}

TEST(Channels, PackedLanguageFileReadsWithSeekAndTell) {
  // The packed copy is compared with the language file it should hold, read from the source tree.
  std::string expected = ReadWholeFile(std::string(HV_TEST_DATA) + "/../../resources/lang/gb.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(FileExists(":gb"));
  EXPECT_EQ(FileSize(":gb"), std::int64_t(expected.size()));

  Channel channel = OpenFile(":gb", FileMode::Read);
  ASSERT_NE(channel, 0);
  EXPECT_EQ(FileLength(channel), std::int64_t(expected.size()));
  std::string all;
  // byte stays an int until the test is done; as a char, 0xFF could be mistaken for the -1 that
  // ends the loop.
  for (int byte; (byte = ReadByte(channel)) >= 0;) all.push_back(char(byte));
  EXPECT_EQ(all, expected);
  EXPECT_TRUE(FileAtEnd(channel));

  // The language reader remembers where a section starts and seeks back.
  std::size_t header = expected.find("#0");
  ASSERT_NE(header, std::string::npos);
  ASSERT_TRUE(FileSeek(channel, std::int64_t(header)));
  std::string line;
  ASSERT_TRUE(ReadPairedLine(channel, &line));
  EXPECT_EQ(line, "#0");
  // The position must count the bytes handed out, not those read ahead into a buffer, or the seek
  // back would miss the section's first line.
  std::int64_t sectionStart = FileTell(channel);
  ASSERT_TRUE(ReadPairedLine(channel, &line));
  std::string first = line;
  ASSERT_TRUE(FileSeek(channel, sectionStart));
  ASSERT_TRUE(ReadPairedLine(channel, &line));
  EXPECT_EQ(line, first);
  EXPECT_FALSE(FileSeek(channel, std::int64_t(expected.size()) + 1));
  EXPECT_FALSE(WriteText(channel, "x"));
  EXPECT_EQ(FileLastError(channel), FileAccessDenied);
  EXPECT_TRUE(CloseFile(channel));

  int error = 0;
  EXPECT_EQ(OpenFile(":gb", FileMode::Write, &error), 0);
  EXPECT_EQ(error, FileAccessDenied);
  EXPECT_NE(OpenFile(":GB", FileMode::Read), 0);
  EXPECT_EQ(OpenFile(":nosuch", FileMode::Read, &error), 0);
  EXPECT_EQ(error, FileNotFound);
}

TEST(Channels, AClosedChannelNumberReachesNoOtherFile) {
  ScratchFolder folder;
  Channel first = OpenWith(folder / "a.txt", "A");
  ASSERT_NE(first, 0);
  ASSERT_TRUE(CloseFile(first));
  Channel second = OpenWith(folder / "b.txt", "B");
  ASSERT_NE(second, 0);
  // If the number were reused at once, the stale first would read from b.txt or close it.
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadByte(first), -1);
  EXPECT_EQ(FileLastError(first), FileBadChannel);
  EXPECT_FALSE(CloseFile(first));
  EXPECT_EQ(ReadByte(second), 'B');
  CloseFile(second);
}

}  // namespace
}  // namespace hv
