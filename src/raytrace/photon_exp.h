// The exponential of the photon gather's filter, two values at a time.
//
// The gather weighs every accepted photon by exp of a value in [-1, 0];
// the weights feed sums whose bits the images keep, so only std::exp's
// own bits will do. The C library's exp on a processor with FMA and AVX2
// is one short table-driven sequence for arguments of magnitude 2^-54 to
// 512: the same operations in the same order with the same table give its
// result exactly, for two values at once and without a call each. That
// route is taken only where its maker's sequence is the one in use: the
// processor has the instructions, and a check at first use finds the
// route's result equal to std::exp's bits on several thousand arguments
// (a library built otherwise fails it). Elsewhere, and for any argument
// outside that range, std::exp is called.
//
// Threads: any thread; the check runs once (a function-local static).
#pragma once

namespace hv {

// out[j] = std::exp(x[j]) for j = 0, 1, bit for bit.
void FilterExpPair(const double* x, double* out);
// Whether the table route is in use on this machine.
bool FilterExpTableRoute();

}  // namespace hv
