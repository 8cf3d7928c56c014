// Cartoon 1: flat patches grown from random seeds and painted with their
// plain mean colour, posterized to steps of 12; 36 sweeps that merge similar
// neighbours in 2 x 2 blocks and a lightening or darkening; dark outlines
// where a blurred copy of the source has strong gradients; the unreached
// pixels from the source, then local contrast and saturation.
#pragma once

#include "imaging/bitmap.h"

namespace quill {

// Effect 17. Src (24-bit) is only read; Dst becomes the cartoon at Src's
// size. Reads the five sliders: T1 coverage and T2 tolerance of the growth
// (as the region-growing paintings), T5 brightness (T5 - 50) x 2 percent, T3
// outlines where the gradient exceeds 255 - T3, T4 saturation (T4 - 127) x
// 100 div 127 percent. Draws only the seed tries from the generator, which it
// does not seed. Progress (three passes) and partial pictures on Form1.Image2
// only while the parameters window is hidden; messages are pumped once per
// seed iteration and outline column while hidden, and once per row pair of
// every merge sweep in every mode. The stop flag is polled per seed
// iteration and after each patch's colour pass (a stop there returns
// without a progress call), after the posterization, after each sweep, before
// and after each outline column and after the last two steps (these close
// the progress display). Clears Form1.Busy at a normal end. Pictures under
// 140 pixels come back as a copy of Src (and Busy cleared).
void ApplyCartoonify(const Bitmap& Src, Bitmap& Dst);

// The live preview's call: Form1.Busy set for the run (so the growth uses the
// full-size tolerance), ApplyCartoonify, the finishing options into Dst, and
// Busy cleared.
void PreviewCartoonify(const Bitmap& Crop, Bitmap& Dst);

// The posterization of one channel: (c div 11) x 12, capped at 255.
inline int PosterizeChannel(int c) {
  const int v = (c / 11) * 12;
  return v > 255 ? 255 : v;
}

}  // namespace quill
