// Facet texture coordinate copies (facet_uv.h).
#include "core/facet_uv.h"

#include <cstring>

#include "core/scene.h"

namespace hv {

namespace {

// Returns a reference so that reading and writing share one mapping: k = 8 gives FacetUvB[2].
// Neither index is checked.
float& FamilyValue(int k, int facet) {
  return k < 6 ? FacetUvA[std::size_t(k)][facet] : FacetUvB[std::size_t(k - 6)][facet];
}

}  // namespace

std::uint32_t FacetUvWord(int k, int facet) {
  std::uint32_t word = 0;
  std::memcpy(&word, &FamilyValue(k, facet), sizeof word);
  return word;
}

void SetFacetUvWord(int k, int facet, std::uint32_t word) { std::memcpy(&FamilyValue(k, facet), &word, sizeof word); }

// Each word is read before it is written, so equal facets are harmless.
void CopyFacetUV(int destination, int source) {
  for (int k = 0; k < 12; ++k) SetFacetUvWord(k, destination, FacetUvWord(k, source));
}

void SaveFacetUV(FacetUvRecord& record, int facet) {
  for (int k = 0; k < 12; ++k) record[std::size_t(k)] = FacetUvWord(k, facet);
}

void SaveFacetCornerUV(FacetUvRecord& record, int facet, int c1, int c2, int c3) {
  const int corners[3] = {c1, c2, c3};
  for (int slot = 0; slot < 3; ++slot) {
    const int c = corners[slot];
    if (c < 1 || c > 3) continue;
    // For c2 = 3, slot 1 with set 1 and t = 0 fills word 8 from family array 10.
    for (int set = 0; set < 2; ++set)
      for (int t = 0; t < 2; ++t)
        record[std::size_t(set * 6 + slot * 2 + t)] = FacetUvWord(set * 6 + (c - 1) * 2 + t, facet);
  }
}

// Writes all twelve words, so a record with skipped corners needs those words filled beforehand.
void RestoreFacetUV(int facet, const FacetUvRecord& record) {
  for (int k = 0; k < 12; ++k) SetFacetUvWord(k, facet, record[std::size_t(k)]);
}

}  // namespace hv
