// Fixtures shared by the mosaic tests (pixelation, coloured dots, emergence,
// abstract): the drawing fixtures, and the picture measures and the check that
// a picture comes out the same in a second process, which the effect tests share.
#pragma once

#include "support/effect_fixtures.h"
#include "support/recording_host.h"
#include "tests/effects/drawing/drawing_fixtures.h"
