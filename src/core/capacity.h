// Room in the point, facet and key arrays. Every operation that adds points
// or facets asks EnsureGeometryCapacity first, every operation that adds
// objects with keys or adds keys asks EnsureKeyCapacity; a false answer
// means nothing was added and the caller reports and gives up.
//
// Both check the free memory first (keeping 4 MiB free), price the request
// in 64 bits, and re-dimension all their arrays or none of them.
#pragma once

#include <cstdint>

namespace hv {

// Flag bytes of other subsystems that change how geometry requests are met:
// set by the importers while they add objects, by the point and facet tools
// while they add single points or facets, and while the material preview
// scene exists. GeometryKeepSpareRoom is the animation render's: set for
// the whole render, so that particle objects coming and going between
// frames reuse the room they leave. Under any of them the arrays only grow,
// and a request that fits costs nothing.
inline std::uint8_t ImportActive = 0;
inline std::uint8_t PointEditActive = 0;
inline std::uint8_t GeometryKeepSpareRoom = 0;

// The reserve-once holds in force (see GeometryReservation).
inline int GeometryReservations = 0;

// A reserve-once request. A command that adds and removes geometry in many
// steps (a boolean's write-back, welds, deletion and join; a project read
// refilling the tables it cleared) holds one while it runs and asks
// EnsureGeometryCapacity once for its final room. While any is held the
// arrays never shrink, a request that fits costs nothing and one beyond
// the room grows them by what it asks, so the steps find their room
// without re-dimensioning every array; the first request after the last
// hold ends fits the arrays again. Holds nest.
class GeometryReservation {
 public:
  GeometryReservation() { ++GeometryReservations; }
  ~GeometryReservation() { --GeometryReservations; }
  GeometryReservation(const GeometryReservation&) = delete;
  GeometryReservation& operator=(const GeometryReservation&) = delete;
};

// The upper bounds of the three geometry groups (-1 before the first sizing).
int PointCapacity();
int FacetCapacity();
int GeometryWorkCapacity();

// Makes room for extraPoints points and extraFacets facets beyond the last
// object's ranges. extraPoints = -1 resets the arrays to 100 points and 200
// facets (start-up and new scene); (0, 0) without the flags fits the arrays
// to what is in use. Without the flags every call re-dimensions to the exact
// need, also shrinking; while importing the arrays grow geometrically, never
// by less than 1000 points and 2000 facets.
bool EnsureGeometryCapacity(std::int32_t extraPoints, std::int32_t extraFacets);

// Makes the key arrays hold object indices for objectCount objects and keys
// 0..keyMax. keyMax = -1 dimensions them anew, empty, for objectCount
// objects and 20 keys. reportMode chooses the failure message: 0
// ReportKeyArraysOutOfMemory, 29 ReportNoRoomForKeys, others none. fit
// allows the key capacity to shrink. A failure changes no array and neither
// capacity.
bool EnsureKeyCapacity(std::int32_t objectCount, std::int16_t keyMax, std::int32_t reportMode,
                       bool fit);

// Fits the key arrays to the largest key count of objects 1..ObjectCount
// (plus one) after keys or objects were removed.
void FitKeyCapacity();

}  // namespace hv
