// Writing one project-file block into memory and reading it back, and
// hand-made file snippets, for the tests of the single blocks.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "persist/tagged_text.h"

namespace hv::testing {

// The bytes a writer produces, lines ended as in a project file.
inline std::string WrittenBy(const std::function<void()>& writer) {
  WriteBudget = std::int64_t{1} << 40;
  WriteErrorFlag = 0;
  OpenDataMemoryForWriting();
  writer();
  std::string bytes = TakeWrittenData();
  CloseDataFile(1);
  return bytes;
}

// Runs the reader on the bytes after their first tag (the block's begin
// tag, which the project's tag loop reads); returns the tag that follows
// the block, "" at the end of the bytes.
inline std::string ReadBy(const std::string& bytes, const std::function<void()>& reader) {
  std::string next;
  CatchFileReadFailure([&] {
    OpenDataMemoryForReading(std::string_view(bytes));
    ReadNextTag();
    reader();
    if (!DataFileAtEnd()) next = ReadNextTag();
  });
  CloseDataFile(1);
  return next;
}

// Lines of a project file (LF then CR after each).
inline std::string FileLines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n\r";
  return bytes;
}

}  // namespace hv::testing
