// Cost of painting an editor into the draw surface from cached strips: the
// whole 600 x 400 editor (an opaque background and twenty 64 x 64 knobs of
// 64 frames, drawn with their own alpha), and the repaint of one knob's
// rectangle after its value changed.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "draw/Bitmap.h"
#include "editor/HeadlessCanvas.h"
#include "editor/controls/IControl.h"

namespace
{

constexpr int kEditorWidth = 600;
constexpr int kEditorHeight = 400;
constexpr int kKnobSize = 64;
constexpr int kKnobFrames = 64;
constexpr int kKnobColumns = 5;
constexpr int kKnobRows = 4;

// A canvas whose reader makes the images: "background.png" opaque, any
// other name a knob strip whose frames are a translucent disc with a
// pointer.
class BenchCanvas : public HeadlessCanvas
{
public:
    BenchCanvas() : HeadlessCanvas(nullptr, kEditorWidth, kEditorHeight, "") {}

    LICE_IBitmap* LoadPngFile(int, const char* fileName) override
    {
        const bool background = fileName[0] == 'b';
        const int w = background ? kEditorWidth : kKnobSize;
        const int h = background ? kEditorHeight : kKnobSize * kKnobFrames;
        auto* bitmap = new LICE_MemBitmap(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int dx = x - kKnobSize / 2;
                const int dy = y % kKnobSize - kKnobSize / 2;
                const bool inside = dx * dx + dy * dy < (kKnobSize / 2 - 2) * (kKnobSize / 2 - 2);
                const std::uint32_t alpha = background ? 255u : (inside ? 255u : (dx * dx + dy * dy) % 200u);
                bitmap->Pixels()[static_cast<std::size_t>(y) * bitmap->RowSpan() + x] =
                    alpha << 24 | static_cast<std::uint32_t>((x * 7 + y) & 0xFF) << 16 |
                    static_cast<std::uint32_t>((y * 3) & 0xFF) << 8 | static_cast<std::uint32_t>(x & 0xFF);
            }
        return bitmap;
    }
};

// The editor: background, then the knobs in rows, each at its own value.
struct Editor
{
    Editor()
    {
        canvas.AddBackground(1, "background.png", /*paramIndex=*/-1, /*frames=*/1, /*wheelOverride=*/false);
        const IBitmapStrip knob =
            canvas.LoadBitmapStrip(2, "knob.png", /*frames=*/kKnobFrames, /*sideBySide=*/false, /*useCache=*/true);
        for (int i = 0; i < kKnobColumns * kKnobRows; ++i)
        {
            const int x = 20 + (i % kKnobColumns) * 116;
            const int y = 30 + (i / kKnobColumns) * 90;
            auto* control = new IBitmapControl(nullptr, x, y, ParamBindingSet(nullptr, -1, ParamBindingOptions()), knob,
                                               IBlendMode{kBlendSourceAlpha, 1.0f});
            control->TakePlugValue(i / 19.0, /*binding=*/0);
            canvas.AddControl(control);
        }
        canvas.CreateDrawSurface();
    }
    BenchCanvas canvas;
};

void WholeEditor(benchmark::State& state)
{
    Editor editor;
    const IBounds all = {0, 0, kEditorWidth, kEditorHeight};
    for (auto _ : state)
    {
        editor.canvas.RedrawRect(all, /*deviceContext=*/nullptr);
        benchmark::DoNotOptimize(editor.canvas.SurfacePixels()[0]);
    }
    ILiceCanvas::ReleaseAllBitmaps();
}
BENCHMARK(WholeEditor)->Unit(benchmark::kMicrosecond);

void OneKnob(benchmark::State& state)
{
    Editor editor;
    IControl* knob = editor.canvas.ControlAt(8);
    double value = 0.0;
    for (auto _ : state)
    {
        value = value < 0.99 ? value + 0.05 : 0.0;
        knob->TakePlugValue(value, /*binding=*/0);
        IBounds dirty;
        editor.canvas.CollectDirtyRect(dirty);
        editor.canvas.RedrawRect(dirty, /*deviceContext=*/nullptr);
        benchmark::DoNotOptimize(editor.canvas.SurfacePixels()[0]);
    }
    ILiceCanvas::ReleaseAllBitmaps();
}
BENCHMARK(OneKnob)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
