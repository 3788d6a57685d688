#pragma once
// Random numbers for looks only (the emoji's face, the scatter of the win screen's gem
// icons). They come from a stream of their own, so that what the interface draws never
// shifts the gameplay's random stream (the launch's spin): a seeded run lands the same
// whatever the screens did. Deterministic runs start the stream from a fixed seed, others
// from the clock.

namespace CosmeticRandom {

// A whole number in [min, max); min when max <= min.
int Range(int min, int max);
// A number in [min, max].
float Range(float min, float max);

}  // namespace CosmeticRandom
