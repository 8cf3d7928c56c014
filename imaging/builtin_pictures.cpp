#include "imaging/builtin_pictures.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "imaging/picture_synth.h"
#include "imaging/runtime.h"

namespace quill {

const std::vector<BuiltinPicture>& BuiltinPictures() {
  using namespace rt;
  static const std::vector<BuiltinPicture> pictures = {
      {"Form1.Image3", &Form1.Image3, MakePencilStrip},
      {"Form1.Image4", &Form1.Image4, MakePaperTile},
      {"Form1.PencilImage", &Form1.PencilImage, MakePencilImage},
      {"Form1.Watercolor_Texture", &Form1.Watercolor_Texture, MakeWatercolorTexture},
      {"Form1.impasto_texture", &Form1.impasto_texture, MakeImpastoTexture},
      {"LoaderForm.Image13", &LoaderForm.Image13, MakeBusyPicture},
      {"Repository.Form1ImageList1", &Repository.Form1ImageList1, MakeInkTileSheet},
      {"Repository.Form1ImageList2", &Repository.Form1ImageList2, MakeBrushStrokeSheet},
      {"Repository.Form4ImageList1", &Repository.Form4ImageList1, MakeTextureSheet},
      {"Repository.CustomBrush", &Repository.CustomBrush, MakeCustomBrush},
      {"Repository.PencilStroke", &Repository.PencilStroke, MakePencilStroke},
      {"Repository.PencilStroke2", &Repository.PencilStroke2, MakePencilStroke2},
      {"Repository.RepositoryPencilImageList", &Repository.RepositoryPencilImageList, MakePencilShadingSheet},
      {"Repository.Image1", &Repository.Image1, MakeOldPaper},
      {"Repository.PaintBrushSim", &Repository.PaintBrushSim, MakePaintBrushSim},
      {"Repository.PaintBrushSim2", &Repository.PaintBrushSim2, MakePaintBrushSim2},
      {"Repository.PaintBrushSim3", &Repository.PaintBrushSim3, MakePaintBrushSim3},
      {"Repository.PaintBrush3D", &Repository.PaintBrush3D, MakePaintBrush3D},
      {"Repository.StandardPaintBrush3D", &Repository.StandardPaintBrush3D, MakePaintBrush3D},
      {"Repository.Painting4Brush", &Repository.Painting4Brush, MakePainting4Brush},
      {"Repository.Painting4Brush1", &Repository.Painting4Brush1, MakePainting4Brush1},
      {"Repository.Painting4Brush2", &Repository.Painting4Brush2, MakePainting4Brush2},
      {"Repository.Painting4Brush3", &Repository.Painting4Brush3, MakePainting4Brush3},
      {"Repository.Painting4Brush4", &Repository.Painting4Brush4, MakePainting4Brush4},
      {"Repository.Default_Brushes", &Repository.Default_Brushes, MakeDefaultBrushes},
      {"Repository.Crosshatch_brushes", &Repository.Crosshatch_brushes, MakeCrosshatchBrushes},
      {"Repository.Pastel_Brushes", &Repository.Pastel_Brushes, MakePastelBrushes},
      {"Repository.Painting11Custom_brushes", &Repository.Painting11Custom_brushes, MakePainting11Placeholder},
      {"Repository.BrushImage", &Repository.BrushImage, MakeBrushImage},
  };
  return pictures;
}

namespace {

// The main window's and the busy indicator's state is put back to start-up
// values between runs (and between tests); their pictures are kept here so a
// refill is a copy, not a repaint. The repository keeps its own pictures.
bool KeptInCache(const BuiltinPicture& p) {
  const std::string name = p.Name;
  return name.rfind("Form1.", 0) == 0 || name.rfind("LoaderForm.", 0) == 0;
}

// Painting threads of LoadBuiltinPictures, at most.
constexpr unsigned kMaxPaintingThreads = 8;

// What each picture of BuiltinPictures() keeps besides its field: the lock
// under which its field is looked at and filled, and its cached copy.
struct Slot {
  std::mutex lock;
  Bitmap cached;  // KeptInCache pictures only, once painted
};

Slot& SlotOf(size_t i) {
  static std::vector<Slot> slots(BuiltinPictures().size());
  return slots[i];
}

size_t IndexOfField(const Bitmap& field) {
  const auto& pictures = BuiltinPictures();
  for (size_t i = 0; i < pictures.size(); ++i)
    if (pictures[i].Field == &field) return i;
  throw std::logic_error("not a built-in picture's field");
}

// Fills picture i's empty field with made (when given) or a new painting;
// the caller holds the picture's lock.
void FillField(size_t i, Bitmap* made) {
  const BuiltinPicture& p = BuiltinPictures()[i];
  Slot& slot = SlotOf(i);
  auto paint = [&] { return made ? std::move(*made) : p.Make(); };
  if (!KeptInCache(p)) {
    *p.Field = paint();
  } else {
    if (slot.cached.Empty()) slot.cached = paint();
    *p.Field = slot.cached;
  }
}

// Whether filling picture i's field has to paint it.
bool NeedsPainting(size_t i) {
  const BuiltinPicture& p = BuiltinPictures()[i];
  return p.Field->Empty() && !(KeptInCache(p) && !SlotOf(i).cached.Empty());
}

}  // namespace

Bitmap& Builtin(Bitmap& field) {
  const size_t i = IndexOfField(field);
  // Even a filled field is looked at under the lock: a field emptied since
  // (a reset, a test) may be being filled by another thread, and a bitmap
  // is not written in one step. A stroke's stamp asks once a stroke.
  std::lock_guard<std::mutex> lock(SlotOf(i).lock);
  if (field.Empty()) {
    const bool painting = NeedsPainting(i);
    FillField(i, nullptr);
    // The makers' scratch planes are kept per thread; this thread may be
    // one of the pool's, which lives as long as the process.
    if (painting) synth::ReleaseScratch();
  }
  return field;
}

void LoadBuiltinPictures() {
  const auto& pictures = BuiltinPictures();
  // What has to be painted: empty fields with no cached copy.
  std::vector<size_t> todo;
  for (size_t i = 0; i < pictures.size(); ++i) {
    std::lock_guard<std::mutex> lock(SlotOf(i).lock);
    if (NeedsPainting(i)) todo.push_back(i);
  }
  // The makers share nothing (each has its own generator and scratch), so
  // they paint side by side; the fields are filled here, afterwards, in the
  // caller's thread.
  std::vector<Bitmap> made(pictures.size());
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    try {
      for (size_t k; (k = next.fetch_add(1)) < todo.size();) made[todo[k]] = pictures[todo[k]].Make();
    } catch (...) {
      std::lock_guard<std::mutex> lock(failure_mutex);
      if (!failure) failure = std::current_exception();
      next = todo.size();
    }
    synth::ReleaseScratch();
  };
  const size_t helpers =
      std::min<size_t>(todo.size(), std::max(1u, std::min(kMaxPaintingThreads, std::thread::hardware_concurrency()))) - (todo.empty() ? 0 : 1);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
  for (size_t i = 0; i < pictures.size(); ++i) {
    std::lock_guard<std::mutex> lock(SlotOf(i).lock);
    // Another thread's first need may have filled it meanwhile.
    if (pictures[i].Field->Empty()) FillField(i, made[i].Empty() ? nullptr : &made[i]);
  }
}

}  // namespace quill
