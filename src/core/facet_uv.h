// Carrying facet texture coordinates along when mesh operations move, copy
// or rebuild facets. The twelve arrays FacetUvA[0..5] and FacetUvB[0..5]
// form one family in that order (family index 0..11): u, v of corner 1,
// corner 2 and corner 3 of the object's own mapping, then the same of the
// group mappings. Copies move the raw 32-bit words, so values outside 0..1
// or not numbers travel unchanged.
#pragma once

#include <array>
#include <cstdint>

namespace hv {

// One facet's twelve words in family order.
using FacetUvRecord = std::array<std::uint32_t, 12>;

// The word of family array k (0..11) of a facet, and writing one.
std::uint32_t FacetUvWord(int k, int facet);
void SetFacetUvWord(int k, int facet, std::uint32_t word);

// Copies both sets of the source facet to the destination facet.
void CopyFacetUV(int destination, int source);
// Word k of the record from family array k.
void SaveFacetUV(FacetUvRecord& record, int facet);
// The record from chosen corners (1..3) of one facet: words 0/1 and 6/7 of
// corner c1, 2/3 and 8/9 of c2, 4/5 and 10/11 of c3. A corner number
// outside 1..3 leaves its four words of the record as they are.
void SaveFacetCornerUV(FacetUvRecord& record, int facet, int c1, int c2, int c3);
// Writes the record back into the facet word by word.
void RestoreFacetUV(int facet, const FacetUvRecord& record);

}  // namespace hv
