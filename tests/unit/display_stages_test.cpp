// The display program's stages without a GL: which stages a picture needs, and the source
// assembled from them.
#include "render/display_stages.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<StageKind> kindsOf(const StageChoice& choice) {
    std::vector<StageKind> kinds;
    for (const DisplayStage& stage : displayStagesFor(choice)) kinds.push_back(stage.kind);
    return kinds;
}

}  // namespace

TEST(DisplayStages, EachPictureGetsTheStagesItsLookNeedsInThePipelinesOrder) {
    using K = StageKind;
    struct Case {
        const char* what;
        void (*adjust)(PictureLook&);
        TextureValues values;
        std::vector<StageKind> stages;
    };
    const Case cases[] = {
        {"8-bit, neutral: the frame's own colours", [](PictureLook&) {}, {}, {K::input}},
        {"float, neutral: exposure and view alone",
         [](PictureLook& l) {
             l.exposureStops = 2;
             l.view = ViewTransform::srgb;
         },
         {true},
         {K::input, K::exposure, K::view}},
        {"8-bit, hue", [](PictureLook& l) { l.hue = 10; }, {}, {K::input, K::look, K::channelView}},
        {"8-bit, R view",
         [](PictureLook& l) { l.channelMode = 1; },
         {},
         {K::input, K::look, K::channelView}},
        {"8-bit, board",
         [](PictureLook& l) { l.checkerboard = true; },
         {},
         {K::input, K::look, K::channelView, K::checkerboard}},
        {"8-bit premultiplied, board: un-premultiplied, then blended by alpha",
         [](PictureLook& l) { l.checkerboard = true; },
         {false, true, true},
         {K::input, K::look, K::channelView, K::checkerboard}},
        {"float premultiplied, board: over the board from the input on",
         [](PictureLook& l) { l.checkerboard = true; },
         {true, true},
         {K::input, K::exposure, K::view, K::look, K::channelView}},
        {"board in the A view: alpha itself",
         [](PictureLook& l) {
             l.checkerboard = true;
             l.channelMode = 4;
         },
         {true, true},
         {K::input, K::exposure, K::view, K::look, K::channelView}},
        {"8-bit, board in the A view",
         [](PictureLook& l) {
             l.checkerboard = true;
             l.channelMode = 4;
         },
         {},
         {K::input, K::look, K::channelView}},
        {"float, everything",
         [](PictureLook& l) {
             l.checkerboard = true;
             l.gamma = 2;
         },
         {true},
         {K::input, K::exposure, K::view, K::look, K::channelView, K::checkerboard}},
        {"float, Range: exposure plays no part",
         [](PictureLook& l) {
             l.view = ViewTransform::range;
             l.exposureStops = 2;
         },
         {true},
         {K::input, K::view}},
        {"sampling is no stage",
         [](PictureLook& l) { l.nearestWhenEnlarged = true; },
         {},
         {K::input}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureLook look;
        c.adjust(look);
        const StageChoice choice = stageChoiceFor(look, c.values, 1, Composition::alone);
        EXPECT_EQ(kindsOf(choice), c.stages);
    }
    // A change of view among the curves, or of exposure, keeps the program; a frame of the other
    // kind or the board does not, and the alpha kind counts only over the board.
    const TextureValues floats{true}, bytes{}, premultiplied{false, true, true};
    PictureLook tone, linear, board;
    linear.view = ViewTransform::linear;
    linear.exposureStops = -3;
    board.checkerboard = true;
    auto choice = [](const PictureLook& look, const TextureValues& values) {
        return stageChoiceFor(look, values, 1, Composition::alone);
    };
    EXPECT_TRUE(choice(tone, floats) == choice(linear, floats));
    EXPECT_FALSE(choice(tone, floats) == choice(tone, bytes));
    EXPECT_TRUE(choice(tone, bytes) == choice(tone, premultiplied));
    EXPECT_FALSE(choice(board, bytes) == choice(board, premultiplied));
    // Range: its own stage, a vector layer's another; an 8-bit frame has no view.
    PictureLook range;
    range.view = ViewTransform::range;
    EXPECT_EQ(choice(range, floats).view, ViewStage::range);
    EXPECT_EQ(choice(range, TextureValues{true, false, false, true}).view, ViewStage::vectors);
    EXPECT_EQ(choice(range, bytes).view, ViewStage::none);
    PictureLook boardAlphaView = board;
    boardAlphaView.channelMode = 4;
    EXPECT_TRUE(choice(boardAlphaView, bytes) == choice(boardAlphaView, premultiplied));
}

// Every uniform the assembled source declares is one a stage sets on each draw (a uniform
// left out would read 0 on screen), samplers apart, which are set once when it is linked;
// and the statements run in the stages' order.
TEST(DisplayStages, AssembledSourceDeclaresOnlyUniformsTheStagesSet) {
    const Composition compositions[] = {Composition::alone,      Composition::onlyFirst,
                                        Composition::onlySecond, Composition::wipe,
                                        Composition::sideBySide, Composition::difference};
    for (Composition composition : compositions)
        for (bool floatValues : {false, true})
            for (bool premultiplied : {false, true}) {
                SCOPED_TRACE(static_cast<int>(composition));
                const TextureValues values{floatValues, premultiplied, !floatValues};
                PictureLook look;
                look.checkerboard = true;
                look.hue = 5;
                const int32_t pictures = composition == Composition::alone ? 1 : 2;
                const StageChoice choice = stageChoiceFor(look, values, pictures, composition);
                const std::vector<DisplayStage> stages = displayStagesFor(choice);
                const std::string source = assembleFragmentSource(stages);
                std::set<std::string> set;
                for (const DisplayStage& stage : stages)
                    for (const StageUniform& uniform : stage.uniforms) set.insert(uniform.name);
                const std::regex declared(R"(uniform\s+(\w+)\s+(\w+)\s*;)");
                int count = 0;
                for (auto it = std::sregex_iterator(source.begin(), source.end(), declared);
                     it != std::sregex_iterator(); ++it) {
                    ++count;
                    const std::string type = (*it)[1], name = (*it)[2];
                    if (type.rfind("sampler", 0) == 0) continue;
                    EXPECT_EQ(set.count(name), 1u) << name << " is declared but never set";
                }
                EXPECT_GT(count, composition == Composition::difference ? 4 : 8);
                size_t at = source.find("void main()");
                ASSERT_NE(at, std::string::npos);
                for (const DisplayStage& stage : stages) {
                    const size_t next = source.find(stage.statements, at);
                    ASSERT_NE(next, std::string::npos) << static_cast<int>(stage.kind);
                    at = next;
                }
            }
}

// Two pictures put together run the stages before the composition on each, as one function,
// then the composition and the board; the difference is of the values as decoded, so neither
// view nor adjustments run, and A/B's first picture is drawn as one picture alone.
TEST(DisplayStages, TwoPicturesShareOneFunctionOfTheStagesBeforeTheComposition) {
    using K = StageKind;
    PictureLook look;
    look.checkerboard = true;
    look.hue = 5;
    const TextureValues floats{true};
    const StageChoice wipe = stageChoiceFor(look, floats, 2, Composition::wipe);
    EXPECT_EQ(kindsOf(wipe), (std::vector<K>{K::input, K::composition, K::checkerboard}));
    const std::vector<DisplayStage> stages = displayStagesFor(wipe);
    const std::string& function = stages[0].declarations;
    for (const char* part : {"uExposure", "viewed(", "rgb2hsv(", "uChannel", "pictureColour("})
        EXPECT_NE(function.find(part), std::string::npos) << part;
    EXPECT_NE(stages[1].statements.find("secondColour("), std::string::npos);

    const StageChoice difference = stageChoiceFor(look, floats, 2, Composition::difference);
    EXPECT_FALSE(difference.adjusted);
    EXPECT_EQ(difference.view, ViewStage::none);
    const std::string source = assembleFragmentSource(displayStagesFor(difference));
    EXPECT_EQ(source.find("rgb2hsv("), std::string::npos);
    EXPECT_EQ(source.find("viewed("), std::string::npos);

    EXPECT_EQ(kindsOf(stageChoiceFor(look, floats, 2, Composition::onlyFirst)),
              kindsOf(stageChoiceFor(look, floats, 1, Composition::alone)));
    // One picture is alone whatever the composition asked.
    EXPECT_EQ(stageChoiceFor(look, floats, 1, Composition::wipe).composition, Composition::alone);
}
