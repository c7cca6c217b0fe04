// Texts in boxes: a text too big for its box is drawn smaller down to a floor, then cut with an
// ellipsis; a scrolling label keeps its whole text; button captions keep within their buttons.
#include "engine/Drawables.hpp"
#include "engine/Renderer.hpp"
#include "engine/TextAudit.hpp"
#include "engine/TextFit.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Utf8.hpp"
#include "support/CaseNames.hpp"
#include "support/HiddenWindow.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

using namespace engine;

namespace {

// A hidden window with the software renderer and the game's fonts.
class TextFitTest : public test_support::HiddenWindowTest {
protected:
    void SetUp() override
    {
        HiddenWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked
        // here; otherwise the lines below would run on a fixture that is not ready.
        if (HasFatalFailure()) return;
        // Looks up paths below the source tree's res folder. A file that cannot be opened gives
        // nullopt, which keeps it apart from an empty file. The loader is set before the fonts are
        // named, so that a load made by set_fonts can already go through it.
        renderer.set_loader([](const std::string& path) -> std::optional<std::vector<std::uint8_t>> {
            std::ifstream in(std::filesystem::path(ENCORE_SOURCE_DIR) / "res" / path, std::ios::binary);
            if (!in) return std::nullopt;
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        });
        renderer.set_fonts("fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf");
    }
    float width_of(const std::string& text, int size, bool bold = false)
    {
        return renderer.line_size(text, size, bold).x;
    }
};

// One text, the box width it gets, the size it starts at and the floor it may shrink to. A case
// with shrinks set needs a floor below its size; a case with cut set must end exactly at the
// floor.
struct FitCase {
    const char* what;
    const char* text;
    float width;
    int size, floor;
    bool shrinks, cut;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's description in place of
// its raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.what; }

class OneLineFit : public TextFitTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(OneLineFit, ShrinksToTheFloorThenCutsWithAnEllipsis)
{
    const FitCase& c = GetParam();
    TextBox box;
    box.width = c.width;
    box.min_font_size = c.floor;
    const FittedText f = fit_text(renderer, c.text, c.size, true, box);
    // Half a pixel of slack absorbs rounding in the measured width.
    EXPECT_LE(f.size.x, c.width + 0.5f) << f.text;
    EXPECT_GE(f.font_size, c.floor);
    EXPECT_EQ(f.font_size < c.size, c.shrinks) << f.font_size;
    EXPECT_EQ(f.cut, c.cut);
    if (c.cut) {
        // Cutting is the last resort: letters may go only once the size has reached the floor.
        EXPECT_EQ(f.font_size, c.floor);
        EXPECT_TRUE(f.text.ends_with(kEllipsis)) << f.text;
        // Sizes here are in bytes. What is left after taking off the ellipsis must be an unchanged
        // start of the source text, with no space left hanging before the ellipsis. The width of a
        // cut case must leave room for at least one letter, since back() needs a non-empty head.
        const std::string head = f.text.substr(0, f.text.size() - std::string(kEllipsis).size());
        EXPECT_TRUE(std::string(c.text).starts_with(head)) << f.text;
        EXPECT_NE(head.back(), ' ');
        // One more letter would not have fitted.
        const std::string whole = c.text;
        // Steps over spaces dropped at the cut, so that the candidate gains a visible letter. Had
        // the cut come after "Road", the next try would be "Road B" plus the ellipsis. utf8_next
        // takes the letter whole, even when it spans several bytes.
        std::size_t end = head.size();
        while (end < whole.size() && whole[end] == ' ') ++end;
        const std::string longer = whole.substr(0, utf8_next(whole, end)) + kEllipsis;
        EXPECT_GT(width_of(longer, c.floor, true), c.width);
    } else {
        EXPECT_EQ(f.text, c.text);
        // The largest size that fits: one size up would not.
        if (c.shrinks) {
            // Checked only for shrunk texts: an unshrunk one stops at the requested size, even if
            // a larger one would fit.
            EXPECT_GT(width_of(c.text, f.font_size + 1, true), c.width);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineFit,
    ::testing::Values(
        FitCase{"a short name stays as it is", "Starting Line", 480, 26, 20, false, false},
        FitCase{"a little too wide shrinks", "Through the Fire and Flames (Live)", 480, 34, 22, true, false},
        FitCase{"far too wide is cut at the floor", "An Unbelievably Long and Winding Road Back Home (Live, 2026)", 480,
                26, 20, true, true},
        FitCase{"no floor below the size only cuts", "Velocidad de notas y algo más", 150, 21, 21, false, true},
        FitCase{"an accented word is cut by letters, not bytes", "¡Nueva mejor puntuación!", 120, 26, 20, true, true}),
    test_support::CaseName());

TEST_F(TextFitTest, AWrappedTextKeepsToItsLinesOrItsHeight)
{
    const std::string text =
        "Elige una canción: recorre la lista con arriba y abajo, o desliza hacia arriba y hacia abajo. Elige la "
        "dificultad con izquierda y derecha: Fácil, Normal, Difícil o Experto.";
    TextBox lines;
    lines.width = 300;
    lines.max_lines = 3;
    lines.min_font_size = 14;
    const FittedText by_lines = fit_text(renderer, text, 26, false, lines);
    // The limit is three lines at the size finally chosen, not at the 26 asked for.
    EXPECT_LE(by_lines.size.y, 3.f * float(renderer.line_height(by_lines.font_size)) + 0.5f);
    EXPECT_TRUE(by_lines.cut);
    EXPECT_EQ(by_lines.font_size, 14);

    // The copy keeps the width of 300 and the floor of 14. With max_lines at 0 the line limit is
    // off and the height of 200 decides, so the same text now fits uncut.
    TextBox tall = lines;
    tall.max_lines = 0;
    tall.height = 200;
    const FittedText by_height = fit_text(renderer, text, 26, false, tall);
    EXPECT_LE(by_height.size.y, 200.5f);
    EXPECT_FALSE(by_height.cut);
    EXPECT_LT(by_height.font_size, 26);
    EXPECT_EQ(by_height.text, text);
}

TEST_F(TextFitTest, ALabelReportsItsBoxAndWhereItsTextIsDrawn)
{
    Label label("Name", "An Unbelievably Long and Winding Road Back Home (Live, 2026)", 26);
    label.width = 300;
    label.max_lines = 1;
    label.align = Align::Right;
    const Rect box = label.box_rect(renderer);
    const Rect drawn = label.drawn_rect(renderer);
    // The box keeps its full width of 300 even when the cut text is narrower.
    EXPECT_FLOAT_EQ(box.w, 300);
    EXPECT_TRUE(rect_within(drawn, box, 0.5f));
    EXPECT_TRUE(label.fitted(renderer).cut);
    // Right-aligned: the drawn text ends at the box's right edge.
    EXPECT_NEAR(drawn.x + drawn.w, 300, 0.5f);

    // Without a box the text is drawn whole, as wide as it is, centred on the position.
    Label free("Free", "Through the Fire and Flames (Live)", 26);
    free.align = Align::Center;
    const Rect free_drawn = free.drawn_rect(renderer);
    EXPECT_EQ(free.fitted(renderer).text, free.text);
    // Centring puts the left edge half a width before the position: a text 200 wide would start at
    // -100.
    EXPECT_NEAR(free_drawn.x, -free_drawn.w / 2, 0.5f);
}

TEST_F(TextFitTest, AScrollingLabelKeepsItsWholeTextInsideItsBox)
{
    Label label("Focused", "An Unbelievably Long and Winding Road Back Home (Live, 2026)", 34);
    label.width = 510;
    label.max_lines = 1;
    label.min_font_size = 28;
    label.marquee = true;
    // Scrolling does not replace shrinking: the size first falls from 34 to the floor of 28, and
    // only then is the text marked as overflowing rather than cut.
    const FittedText& f = label.fitted(renderer);
    EXPECT_EQ(f.text, label.text);
    EXPECT_TRUE(f.overflows);
    EXPECT_EQ(f.font_size, 28);
    EXPECT_TRUE(rect_within(label.drawn_rect(renderer), label.box_rect(renderer), 0.5f));
    // A name that fits does not scroll.
    label.text = "Starting Line";
    // Asks for the fit again after the text changed; f was taken for the old name. The size
    // returns to 34, so an earlier shrink does not stick.
    EXPECT_FALSE(label.fitted(renderer).overflows);
    EXPECT_EQ(label.fitted(renderer).font_size, 34);
}

TEST_F(TextFitTest, AButtonCaptionKeepsWithinItsButton)
{
    for (const char* caption : {"Play", "Experto", "Solicitud terminada con un error inesperado"}) {
        SCOPED_TRACE(caption);
        Button b("B", caption, Vec2{128, 50});
        b.font_size = 20;
        const Button::CaptionLayout lay = b.caption_layout(renderer);
        EXPECT_TRUE(rect_within(lay.text_rect, lay.box, 0.5f));
        EXPECT_TRUE(rect_within(lay.box, b.local_rect(), 0.5f));
        // The padding comes off both sides, hence twice.
        EXPECT_LE(lay.box.w, 128 - 2 * b.caption_padding);
        // Centred in the button.
        EXPECT_NEAR(lay.text_rect.x + lay.text_rect.w / 2, 64, 1.f);
    }
}

}  // namespace
