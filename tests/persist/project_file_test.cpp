// The project file as a whole: round trips, the header, the tag loop's
// skipping, refused files that keep the scene, and saves that fail.
#include <gtest/gtest.h>

#include "persist/project_file.h"
#include "project_fixture.h"

namespace hv::testing {
namespace {

using ProjectFile = ProjectTest;

TEST_F(ProjectFile, SmokeRoundTrip) {
  AddTetra("Tetra", 5);
  const std::string first = Save("a.qzo");
  ASSERT_FALSE(first.empty());
  Open(first);
  EXPECT_TRUE(LastProjectReadOk);
  const std::string second = Save("b.qzo");
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace hv::testing
