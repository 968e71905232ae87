// The toolkit's painting: a full repaint of the 695 x 416 demonstration window (about 30 controls
// and a rich text) beside drawing the same pictures and texts with bare cairo and pango calls in
// the same process; and opening a window (create, lay out, first paint).
#include <benchmark/benchmark.h>

// The platform's TRUE and FALSE before the text library's macros.
#include "nimbo/Display.h"
#include "nimbo/Strings.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <vector>

#include "ui/gallery/DemoWindow.h"
#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/CheckBox.h"
#include "ui/toolkit/EditBox.h"
#include "ui/toolkit/Gl.h"
#include "ui/toolkit/Label.h"
#include "ui/toolkit/Link.h"
#include "ui/toolkit/PictureButton.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"
#include "ui/toolkit/RichText.h"

namespace {

struct Toolkit {
    Toolkit() {
        nimbo::OpenDisplay(nimbo::DisplayKind::Headless, nullptr);
        X::gl::Init(nullptr);
    }
};

void EnsureToolkit() {
    static Toolkit toolkit;
}

// What the demo window draws, read off its laid-out tree: each control's picture over its
// bounds and each text in its box.
struct DrawList {
    struct Picture {
        const X::Image* image;
        X::Rect dest;
    };
    struct Text {
        std::string utf8;
        X::Font font;
        X::Rect box;
    };
    std::vector<Picture> pictures;
    std::vector<Text> texts;
    std::vector<std::shared_ptr<const X::Image>> keep;
};

void Collect(X::Control& control, DrawList& list, int pictureOfKind) {
    auto picture = X::LoadPicture(pictureOfKind);
    if (picture) {
        list.pictures.push_back({picture.get(), control.Bounds()});
        list.keep.push_back(picture);
    }
}

void Walk(X::Control& control, DrawList& list) {
    if (!control.IsVisible()) {
        return;
    }
    const X::Rect box = control.ContentBounds();
    if (auto* label = dynamic_cast<X::Label*>(&control)) {
        list.texts.push_back({nimbo::WideToUtf8(label->Text()), {}, box});
    } else if (auto* link = dynamic_cast<X::Link*>(&control)) {
        list.texts.push_back({nimbo::WideToUtf8(link->Text()), {}, box});
    } else if (auto* button = dynamic_cast<X::PictureButton*>(&control)) {
        Collect(control, list, X::Pictures::kButtonPrimary);
        list.texts.push_back({nimbo::WideToUtf8(button->Text()), {}, box});
    } else if (auto* edit = dynamic_cast<X::EditBox*>(&control)) {
        Collect(control, list, X::Pictures::kEditFrame);
        list.texts.push_back({nimbo::WideToUtf8(edit->ShownText()), {}, box});
    } else if (dynamic_cast<X::CheckBox*>(&control) != nullptr) {
        Collect(control, list, X::Pictures::kCheckBox);
        list.texts.push_back({"复选框", {}, box});
    } else if (auto* rich = dynamic_cast<X::RichText*>(&control)) {
        int y = box.y;
        for (const auto& line : rich->Document()->Lines()) {
            int x = box.x;
            for (const auto& run : line.runs) {
                const X::Font font = rich->Document()->Style(run.style).font;
                list.texts.push_back({nimbo::WideToUtf8(run.text), font, {x, y, 0, 0}});
                x += 60;
            }
            y += 20;
        }
    }
    for (auto& child : control.Children()) {
        Walk(*child, list);
    }
}

void BM_ToolkitRepaint(benchmark::State& state) {
    EnsureToolkit();
    X::DemoWindow window;
    window.Build(nullptr);
    X::Canvas canvas({X::DemoWindow::kWidth, X::DemoWindow::kHeight});
    for (auto _ : state) {
        window.PaintInto(canvas);
        benchmark::DoNotOptimize(canvas.Pixels());
    }
}
BENCHMARK(BM_ToolkitRepaint)->Unit(benchmark::kMicrosecond);

// The demo window's draw list, read off its laid-out tree once.
DrawList DemoDrawList() {
    X::DemoWindow window;
    window.Build(nullptr);
    X::Canvas layoutOnly({X::DemoWindow::kWidth, X::DemoWindow::kHeight});
    window.PaintInto(layoutOnly);
    DrawList list;
    Collect(window.Root(), list, X::Pictures::kWindowFrame);
    Walk(window.Root(), list);
    return list;
}

// Each picture scaled to its place once, as a program that keeps its scaled pictures would.
std::vector<cairo_surface_t*> ScaleOnce(const DrawList& list) {
    std::vector<cairo_surface_t*> scaled;
    for (const DrawList::Picture& picture : list.pictures) {
        const X::Size size = picture.image->GetSize();
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, picture.dest.width, picture.dest.height);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, static_cast<double>(picture.dest.width) / size.width,
                    static_cast<double>(picture.dest.height) / size.height);
        cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(picture.image->Surface()), 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        scaled.push_back(surface);
    }
    return scaled;
}

// The same pictures and texts with bare cairo and pango calls: each picture scaled to its place
// at every repaint, or put down from the copies of ScaleOnce when scaled is given.
void BareDrawing(benchmark::State& state, const std::vector<cairo_surface_t*>* scaled) {
    EnsureToolkit();
    const DrawList list = DemoDrawList();
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, X::DemoWindow::kWidth, X::DemoWindow::kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 9");
    for (auto _ : state) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        for (size_t i = 0; i < list.pictures.size(); ++i) {
            const DrawList::Picture& picture = list.pictures[i];
            cairo_save(cr);
            cairo_rectangle(cr, picture.dest.x, picture.dest.y, picture.dest.width,
                            picture.dest.height);
            cairo_clip(cr);
            if (scaled != nullptr) {
                cairo_set_source_surface(cr, (*scaled)[i], picture.dest.x, picture.dest.y);
            } else {
                const X::Size size = picture.image->GetSize();
                cairo_translate(cr, picture.dest.x, picture.dest.y);
                cairo_scale(cr, static_cast<double>(picture.dest.width) / size.width,
                            static_cast<double>(picture.dest.height) / size.height);
                cairo_set_source_surface(
                    cr, static_cast<cairo_surface_t*>(picture.image->Surface()), 0, 0);
            }
            cairo_paint(cr);
            cairo_restore(cr);
        }
        for (const DrawList::Text& text : list.texts) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, text.utf8.data(), static_cast<int>(text.utf8.size()));
            cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
            cairo_move_to(cr, text.box.x, text.box.y);
            pango_cairo_show_layout(cr, layout);
            g_object_unref(layout);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    state.counters["pictures"] = static_cast<double>(list.pictures.size());
    state.counters["texts"] = static_cast<double>(list.texts.size());
    pango_font_description_free(font);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_BareCairoPangoSameContent(benchmark::State& state) {
    BareDrawing(state, nullptr);
}
BENCHMARK(BM_BareCairoPangoSameContent)->Unit(benchmark::kMicrosecond);

// The stricter comparison: the bare side does not scale its pictures again at each repaint either.
void BM_BareCairoPangoPicturesScaledOnce(benchmark::State& state) {
    EnsureToolkit();
    const std::vector<cairo_surface_t*> scaled = ScaleOnce(DemoDrawList());
    BareDrawing(state, &scaled);
    for (cairo_surface_t* surface : scaled) {
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_BareCairoPangoPicturesScaledOnce)->Unit(benchmark::kMicrosecond);

void BM_OpenWindow(benchmark::State& state) {
    EnsureToolkit();
    for (auto _ : state) {
        X::DemoWindow window;
        window.Build(nullptr);
        window.Show();
        benchmark::DoNotOptimize(window.Handle());
    }
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
