// The display program's stages as plain data, and the program's source assembled from them.
// The arithmetic is written without per-pixel branches: a software rasteriser runs every side
// of a divergent branch under a mask, so the usual if-chains cost all their sides on every
// pixel.
#include "render/display_stages.h"

#include <algorithm>
#include <cmath>

namespace {

// The checkerboard's cells are 16 window units whatever the zoom.
constexpr float checkerCellUnits = 16.0f;

UniformValue floatValue(float x) {
    UniformValue v;
    v.x = x;
    return v;
}
UniformValue intValue(int32_t i) {
    UniformValue v;
    v.type = UniformValue::Type::int1;
    v.i = i;
    return v;
}
UniformValue pairValue(float x, float y) {
    UniformValue v;
    v.type = UniformValue::Type::float2;
    v.x = x;
    v.y = y;
    return v;
}

UniformValue quadValue(float x, float y, float z, float w) {
    UniformValue v;
    v.type = UniformValue::Type::float4;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

// The image rectangle of the first picture, read by the vertex stage; two pictures put
// together are drawn over the whole area, each placed by the composition stage.
UniformValue imageScale(const PictureToDraw& p) {
    if (!drawnAsOnePicture(p.composition)) return pairValue(1, 1);
    return pairValue(p.pictures[0].layout.scaleX, p.pictures[0].layout.scaleY);
}
UniformValue imageOffset(const PictureToDraw& p) {
    if (!drawnAsOnePicture(p.composition)) return pairValue(0, 0);
    return pairValue(p.pictures[0].layout.offsetX, p.pictures[0].layout.offsetY);
}

// The board's two greys, as display values, and the board's cell of a framebuffer pixel.
constexpr float boardGreys[2] = {0.4f, 0.6f};
const char* const boardCellDeclarations =
    R"(uniform float uCheckerCell;  // the cell side in framebuffer pixels
// 0 on the board's darker cells, 1 on its lighter ones; fixed to the screen.
float boardCell() {
    vec2 cell = floor(gl_FragCoord.xy / uCheckerCell);
    return mod(cell.x + cell.y, 2.0);
}
)";
StageUniform checkerCellUniform() {
    return {"uCheckerCell", [](const PictureToDraw& p) {
                return floatValue(checkerCellUnits * std::max(p.contentScale, 0.01f));
            }};
}

// A colour byte of the tone curve (x / (x + 1) to the power 1 / 2.2 of the linear value) divided
// by an alpha byte in linear values, and encoded by the curve again: for each pair, the colour
// byte along a row, the alpha byte down the rows. A byte of 255 (at or beyond the curve's end)
// stays 255, and so does every colour under alpha 0.
LookupTexture toneUnpremultipliedTable() {
    LookupTexture table;
    table.sampler = "uToneUnpremultiplied";
    table.dimensions = 2;
    table.width = table.height = 256;
    table.channels = 1;
    table.linear = false;
    table.values.resize(256 * 256);
    for (int32_t alpha = 0; alpha < 256; ++alpha)
        for (int32_t colour = 0; colour < 256; ++colour) {
            const float shown = static_cast<float>(colour) / 255.0f;
            float value = shown;
            if (alpha > 0) {
                const float t = std::min(std::pow(shown, 2.2f), 0.9999999f);
                const float linear = t / (1.0f - t) / (static_cast<float>(alpha) / 255.0f);
                value = std::pow(linear / (linear + 1.0f), 1.0f / 2.2f);
            }
            table.values[static_cast<size_t>(alpha) * 256 + static_cast<size_t>(colour)] = value;
        }
    return table;
}

// The frame's values and alpha. Over the board a premultiplied colour is brought to what the
// board's blend expects: a float frame's is put over the board right here, in its own values
// before exposure and view (so an additive pixel, alpha 0 and colour above 0, still adds its
// light), with the board's greys as the view would show them; an 8-bit frame's is divided by
// its alpha, in linear values when its bytes are the tone curve's, and blended by alpha after
// the look like a straight one.
DisplayStage inputStage(const StageChoice& choice) {
    DisplayStage stage;
    stage.kind = StageKind::input;
    stage.declarations = "uniform sampler2D uTex;\n";
    stage.statements = "    c = texture(uTex, vUV);\n";
    stage.uniforms = {{"uScale", imageScale}, {"uOffset", imageOffset}};
    // A float frame's alpha may be anything a file holds: NaN counts as transparent.
    if (choice.floatValues)
        stage.statements += "    c.a = isnan(c.a) ? 0.0 : clamp(c.a, 0.0, 1.0);\n";
    if (!choice.premultiplied) return stage;
    // A configuration's view has no inverse to map the board back through: the colour is
    // divided by its alpha and blended over the board after the view, as a straight one is.
    if (choice.view == ViewStage::generated) {
        stage.statements += "    c.rgb = c.a > 0.0 ? c.rgb / c.a : c.rgb;\n";
        return stage;
    }
    if (choice.floatValues) {
        stage.declarations += boardCellDeclarations;
        stage.declarations +=
            "uniform vec2 uBoardValues;  // the board's greys as the frame's values\n";
        stage.statements +=
            "    c.rgb = c.rgb + (1.0 - c.a) * mix(uBoardValues.x, uBoardValues.y, boardCell());\n";
        stage.uniforms.push_back(checkerCellUniform());
        stage.uniforms.push_back({"uBoardValues", [](const PictureToDraw& p) {
                                      return pairValue(boardInFrameValues(boardGreys[0], p),
                                                       boardInFrameValues(boardGreys[1], p));
                                  }});
    } else if (choice.toneCurveEncoded) {
        // Colour and alpha are bytes: the answer for each pair is a table, which costs the
        // pixel three fetches where the curve's two powers would cost twice the blend's time.
        stage.declarations +=
            "uniform sampler2D uToneUnpremultiplied;  // colour byte x, alpha byte y\n";
        stage.statements += R"(    ivec3 colour = ivec3(c.rgb * 255.0 + 0.5);
    int alpha = int(c.a * 255.0 + 0.5);
    c.rgb = vec3(texelFetch(uToneUnpremultiplied, ivec2(colour.r, alpha), 0).r,
                 texelFetch(uToneUnpremultiplied, ivec2(colour.g, alpha), 0).r,
                 texelFetch(uToneUnpremultiplied, ivec2(colour.b, alpha), 0).r);
)";
        stage.lookups.push_back(toneUnpremultipliedTable());
    } else {
        stage.statements += "    c.rgb = c.a > 0.0 ? min(c.rgb / c.a, vec3(1.0)) : c.rgb;\n";
    }
    return stage;
}

DisplayStage exposureStage() {
    DisplayStage stage;
    stage.kind = StageKind::exposure;
    stage.declarations = "uniform float uExposure;  // 2^stops\n";
    stage.statements = "    c.rgb = c.rgb * uExposure;\n";
    stage.uniforms = {{"uExposure", [](const PictureToDraw& p) {
                           return floatValue(std::exp2(p.look.exposureStops));
                       }}};
    return stage;
}

// Exposed values as display values in [0, 1]. NaN and +inf show as the brightest and
// negatives as black in every view, as the 8-bit decode's curve treats them.
const char* const curvesViewDeclarations = R"(uniform int uView;  // 0 Tone, 1 sRGB, 2 Linear
vec3 viewed(vec3 v) {
    vec3 x = max(v, 0.0);
    vec3 tone = pow(x / (x + 1.0), vec3(1.0 / 2.2));
    vec3 clipped = clamp(x, 0.0, 1.0);
    vec3 srgb = mix(clipped * 12.92, 1.055 * pow(clipped, vec3(1.0 / 2.4)) - 0.055,
                    step(0.0031308, clipped));
    vec3 shown = uView == 1 ? srgb : uView == 2 ? clipped : tone;
    bvec3 brightest = bvec3(vec3(isnan(v)) + vec3(isinf(v)) * step(0.0, v));
    return mix(shown, vec3(1.0), brightest);
}
)";

DisplayStage curvesViewStage() {
    DisplayStage stage;
    stage.kind = StageKind::view;
    stage.declarations = curvesViewDeclarations;
    stage.statements = "    c.rgb = viewed(c.rgb);\n";
    stage.uniforms = {{"uView", [](const PictureToDraw& p) {
                           return intValue(static_cast<int32_t>(p.look.view));
                       }}};
    return stage;
}

// The Range view: the range shown from black to white, or a vector's -1 to 1. Values at or
// beyond 1e9 (a renderer's empty background, which a half holds as infinity) and NaN show
// white.
const char* const rangeViewDeclarations =
    R"(uniform vec2 uRange;  // the value shown black, and 1 / the range's width
vec3 ranged(vec3 v) {
    vec3 shown = clamp((v - uRange.x) * uRange.y, 0.0, 1.0);
    bvec3 beyond = bvec3(vec3(isnan(v)) + vec3(greaterThanEqual(v, vec3(1e9))));
    return mix(shown, vec3(1.0), beyond);
}
)";

// The first picture's frame's range, as the uniform's pair.
UniformValue rangeUniform(const PictureToDraw& p) {
    const FrameImage* frame = p.pictures[0].frame;
    if (frame && frame->vectorLayer) return pairValue(-1, 0.5f);
    const ShownRange range = rangeShown(p.look, frame ? frame->valueRange : ValueRange{});
    return pairValue(range.min, range.max > range.min ? 1 / (range.max - range.min) : 0);
}

DisplayStage rangeViewStage() {
    DisplayStage stage;
    stage.kind = StageKind::view;
    stage.declarations = rangeViewDeclarations;
    stage.statements = "    c.rgb = ranged(c.rgb);\n";
    stage.uniforms = {{"uRange", rangeUniform}};
    return stage;
}

// The configuration's transform around the exposure stage: its first part takes the input's
// values to linear ones, its second the exposed linear values to the display's. The library's
// functions and tables come with the first.
LookupTexture lookupFrom(const ColourTable& table) {
    LookupTexture lookup;
    lookup.sampler = table.sampler;
    lookup.dimensions = table.dimensions;
    lookup.width = table.width;
    lookup.height = table.height;
    lookup.depth = table.depth;
    lookup.channels = table.channels;
    lookup.linear = table.linear;
    lookup.values = table.values;
    return lookup;
}

DisplayStage generatedToLinearStage(const ColourShader& colour) {
    DisplayStage stage;
    stage.kind = StageKind::view;
    stage.declarations = colour.declarations;
    stage.statements = "    c.rgb = " + colour.toLinear + "(c).rgb;\n";
    for (const ColourTable& table : colour.tables) stage.lookups.push_back(lookupFrom(table));
    return stage;
}

DisplayStage generatedToDisplayStage(const ColourShader& colour) {
    DisplayStage stage;
    stage.kind = StageKind::view;
    // Display values are 0 to 1; the adjustments after it expect them so.
    stage.statements =
        "    c.rgb = clamp(" + colour.toDisplay + "(vec4(c.rgb, 1.0)).rgb, 0.0, 1.0);\n";
    return stage;
}

// Brightness, HSV, hue, saturation, value, back to RGB, contrast, gamma. The max-component
// selection keeps red before green before blue on ties, and the two small thresholds of the
// HSV conversion are kept as selects, so the result matches the step-by-step formulas up to
// float rounding.
const char* const lookDeclarations = R"(uniform float uHue;
uniform float uSat;
uniform float uVal;
uniform float uBright;
uniform float uContrast;
uniform float uGamma;

// Hue in sixths of a turn [0, 6] (one unit per 60 degrees, as the sector formulas count),
// saturation, value. The offsets 0, -2, 4 and -6 pick the sector's base without a branch.
vec3 rgb2hsv(vec3 c) {
    vec4 k = vec4(0.0, -2.0, 4.0, -6.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float cmax = q.x;
    float delta = cmax - min(q.w, q.y);
    float h = abs(q.z + (q.w - q.y) / max(delta, 1e-20));
    h = delta > 0.0001 ? h : 0.0;
    float s = cmax > 0.0001 ? delta / cmax : 0.0;
    return vec3(h, s, cmax);
}

// The six sectors as three clamped ramps; exact zeros stay exact, which matters under a
// strong gamma.
vec3 hsv2rgb(vec3 hsv) {
    float h = hsv.x;
    vec3 ramp = clamp(vec3(abs(h - 3.0) - 1.0, 2.0 - abs(h - 2.0), 2.0 - abs(h - 4.0)), 0.0, 1.0);
    float chroma = hsv.z * hsv.y;
    return chroma * ramp + (hsv.z - chroma);
}
)";

const char* const lookStatements = R"(    vec3 hsv = rgb2hsv(c.rgb * uBright);
    hsv.x = mod(hsv.x + uHue / 60.0, 6.0);
    hsv.y = clamp(hsv.y * uSat, 0.0, 1.0);
    hsv.z = clamp(hsv.z * uVal, 0.0, 1.0);
    vec3 rgb = hsv2rgb(hsv);
    rgb = clamp((rgb - 0.5) * uContrast + 0.5, 0.0, 1.0);
    c.rgb = pow(rgb, vec3(1.0 / max(uGamma, 0.001)));
)";

DisplayStage lookStage() {
    DisplayStage stage;
    stage.kind = StageKind::look;
    stage.declarations = lookDeclarations;
    stage.statements = lookStatements;
    stage.uniforms = {
        {"uHue", [](const PictureToDraw& p) { return floatValue(p.look.hue); }},
        {"uSat", [](const PictureToDraw& p) { return floatValue(p.look.saturation); }},
        {"uVal", [](const PictureToDraw& p) { return floatValue(p.look.value); }},
        {"uBright", [](const PictureToDraw& p) { return floatValue(p.look.brightness); }},
        {"uContrast", [](const PictureToDraw& p) { return floatValue(p.look.contrast); }},
        {"uGamma", [](const PictureToDraw& p) { return floatValue(p.look.gamma); }},
    };
    return stage;
}

DisplayStage channelViewStage() {
    DisplayStage stage;
    stage.kind = StageKind::channelView;
    stage.declarations = "uniform int uChannel;  // 0 RGB, 1 R, 2 G, 3 B, 4 A as grey\n";
    stage.statements = R"(    c.rgb = uChannel == 1 ? c.rrr
          : uChannel == 2 ? c.ggg
          : uChannel == 3 ? c.bbb
          : uChannel == 4 ? vec3(c.a)
          : c.rgb;
)";
    stage.uniforms = {
        {"uChannel", [](const PictureToDraw& p) { return intValue(p.look.channelMode); }}};
    return stage;
}

// The picture over the grey board, blended by its (straight) alpha.
DisplayStage checkerboardStage() {
    DisplayStage stage;
    stage.kind = StageKind::checkerboard;
    stage.declarations =
        std::string(boardCellDeclarations) + R"(vec3 overCheckerboard(vec3 rgb, float alpha) {
    vec3 board = vec3(mix(0.4, 0.6, boardCell()));
    return mix(board, rgb, alpha);
}
)";
    stage.statements = "    c.rgb = overCheckerboard(c.rgb, c.a);\n";
    stage.uniforms = {checkerCellUniform()};
    return stage;
}

// The stages before the composition as one function of a picture's texture and its
// coordinates, run for each picture: the function's parameters take the names the stages read.
DisplayStage pictureFunctionStage(const std::vector<DisplayStage>& perPicture) {
    DisplayStage function;
    function.kind = StageKind::input;
    for (const DisplayStage& stage : perPicture) {
        function.declarations += stage.declarations;
        function.uniforms.insert(function.uniforms.end(), stage.uniforms.begin(),
                                 stage.uniforms.end());
        function.lookups.insert(function.lookups.end(), stage.lookups.begin(), stage.lookups.end());
    }
    function.declarations +=
        "\n// A picture through every stage before the composition.\n"
        "vec4 pictureColour(sampler2D uTex, vec2 vUV) {\n    vec4 c;\n";
    for (const DisplayStage& stage : perPicture)
        function.declarations += "    {\n" + stage.statements + "    }\n";
    function.declarations += "    return c;\n}\n";
    return function;
}

// A picture's rectangle as the composition stage reads it: left, bottom (window pixels, as
// gl_FragCoord counts them) and drawn width and height.
UniformValue pictureRect(const PictureToDraw& p, size_t which) {
    const PresentLayout& at = p.pictures[which].layout;
    return quadValue(at.imageLeft, static_cast<float>(p.panelPixels) + at.imageBottom,
                     std::max(at.drawWidth, 1.0f), std::max(at.drawHeight, 1.0f));
}

const char* const compositionDeclarations = R"(uniform sampler2D uTex1;
uniform vec4 uRectFirst;   // left, bottom, width, height in window pixels
uniform vec4 uRectSecond;
uniform int uSecondMissing;  // 1: the second picture is transparent
// The coordinates of this pixel in a picture drawn in `rect`, the texture's first row at the
// top, and whether the pixel lies on the picture.
vec2 pictureUV(vec4 rect) {
    vec2 p = (gl_FragCoord.xy - rect.xy) / rect.zw;
    return vec2(p.x, 1.0 - p.y);
}
bool onPicture(vec2 uv) {
    return all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
}
vec4 secondColour(vec2 uv) {
    return uSecondMissing != 0 ? vec4(0.0) : pictureColour(uTex1, uv);
}
)";

// How the two pictures are put together; outside them the area is black.
DisplayStage compositionStage(Composition composition) {
    DisplayStage stage;
    stage.kind = StageKind::composition;
    stage.declarations = compositionDeclarations;
    stage.uniforms = {
        {"uRectFirst", [](const PictureToDraw& p) { return pictureRect(p, 0); }},
        {"uRectSecond", [](const PictureToDraw& p) { return pictureRect(p, 1); }},
        {"uSecondMissing", [](const PictureToDraw& p) { return intValue(p.secondMissing); }},
    };
    const char* const black = "vec4(0.0, 0.0, 0.0, 1.0)";
    switch (composition) {
        case Composition::alone:
        case Composition::onlyFirst:
        case Composition::onlySecond:
            stage.statements = std::string(R"(    vec2 uv = pictureUV(uRectSecond);
    c = onPicture(uv) ? secondColour(uv) : )") +
                               black + ";\n";
            break;
        case Composition::wipe:
            stage.declarations += "uniform float uWipeX;  // the divider, in window pixels\n";
            stage.uniforms.push_back(
                {"uWipeX", [](const PictureToDraw& p) { return floatValue(p.wipeX); }});
            // One picture's stages per pixel: the side is the same for whole runs of pixels.
            stage.statements = std::string(R"(    vec2 uvFirst = pictureUV(uRectFirst);
    vec2 uvSecond = pictureUV(uRectSecond);
    if (gl_FragCoord.x < uWipeX)
        c = onPicture(uvFirst) ? pictureColour(uTex, uvFirst) : )") +
                               black + R"(;
    else
        c = onPicture(uvSecond) ? secondColour(uvSecond) : )" +
                               black + ";\n";
            break;
        case Composition::sideBySide:
            stage.statements = std::string(R"(    vec2 uvFirst = pictureUV(uRectFirst);
    vec2 uvSecond = pictureUV(uRectSecond);
    if (onPicture(uvFirst))
        c = pictureColour(uTex, uvFirst);
    else if (onPicture(uvSecond))
        c = secondColour(uvSecond);
    else
        c = )") + black + ";\n";
            break;
        case Composition::difference:
            stage.declarations += "uniform float uDifferenceGain;  // 2^exposure\n";
            stage.uniforms.push_back({"uDifferenceGain", [](const PictureToDraw& p) {
                                          return floatValue(std::exp2(p.look.exposureStops));
                                      }});
            // Where the second is missing the pixel is transparent: the board shows there.
            stage.statements = std::string(R"(    vec2 uv = pictureUV(uRectFirst);
    vec4 first = pictureColour(uTex, uv);
    vec4 second = pictureColour(uTex1, pictureUV(uRectSecond));
    vec4 difference = vec4(abs(first.rgb - second.rgb) * uDifferenceGain, 1.0);
    c = !onPicture(uv) ? )") + black +
                               R"(
      : uSecondMissing != 0 ? vec4(0.0)
      : vec4(clamp(difference.rgb, 0.0, 1.0), 1.0);
)";
            break;
    }
    return stage;
}

}  // namespace

bool drawnAsOnePicture(Composition composition) {
    return composition == Composition::alone || composition == Composition::onlyFirst;
}

StageChoice stageChoiceFor(const PictureLook& look, const TextureValues& values,
                           int32_t pictureCount, Composition composition,
                           const std::shared_ptr<const ColourShader>& colour) {
    StageChoice choice;
    choice.floatValues = values.floatValues;
    const bool generated = colour && look.colourView != 0 && look.colourView == colour->serial &&
                           look.view != ViewTransform::range;
    if (generated) {
        choice.generatedSerial = colour->serial;
        choice.generated = colour;
    }
    choice.view = generated                           ? ViewStage::generated
                  : !values.floatValues               ? ViewStage::none
                  : look.view != ViewTransform::range ? ViewStage::curves
                  : values.vectorLayer                ? ViewStage::vectors
                                                      : ViewStage::range;
    choice.adjusted = !colourAdjustmentsNeutral(look);
    // The A view shows alpha itself, not the board.
    choice.checkerboard = look.checkerboard && look.channelMode != 4;
    // Without the board alpha plays no part in the colour shown.
    choice.premultiplied = values.premultiplied && choice.checkerboard;
    choice.toneCurveEncoded =
        values.toneCurveEncoded && choice.premultiplied && !values.floatValues;
    choice.pictureCount = std::clamp(pictureCount, 1, maxPictures);
    choice.composition = choice.pictureCount < 2 ? Composition::alone : composition;
    if (choice.composition == Composition::difference) {
        // The difference of the values as decoded, not of two looks: no view, no adjustment,
        // and alpha plays no part in it.
        choice.view = ViewStage::none;
        choice.adjusted = false;
        choice.premultiplied = false;
        choice.toneCurveEncoded = false;
    }
    return choice;
}

std::vector<DisplayStage> displayStagesFor(const StageChoice& choice) {
    std::vector<DisplayStage> stages;
    if (choice.pictureCount >= 2 && !drawnAsOnePicture(choice.composition)) {
        std::vector<DisplayStage> perPicture = displayStagesFor([&] {
            StageChoice one = choice;
            one.pictureCount = 1;
            one.composition = Composition::alone;
            one.checkerboard = false;
            return one;
        }());
        // The difference is of the values as decoded: only the input stage runs on each.
        if (choice.composition == Composition::difference) perPicture.resize(1);
        stages.push_back(pictureFunctionStage(perPicture));
        stages.push_back(compositionStage(choice.composition));
        if (choice.checkerboard && !(choice.floatValues && choice.premultiplied))
            stages.push_back(checkerboardStage());
        return stages;
    }
    stages.push_back(inputStage(choice));
    // The Range view shows the frame's values as they are: exposure plays no part in it.
    const bool ranged = choice.view == ViewStage::range || choice.view == ViewStage::vectors;
    const bool generated = choice.view == ViewStage::generated && choice.generated;
    if (generated) {
        stages.push_back(generatedToLinearStage(*choice.generated));
        stages.push_back(exposureStage());
        stages.push_back(generatedToDisplayStage(*choice.generated));
    } else if (choice.floatValues && !ranged)
        stages.push_back(exposureStage());
    if (choice.view == ViewStage::curves) stages.push_back(curvesViewStage());
    if (ranged) stages.push_back(rangeViewStage());
    if (choice.adjusted) {
        stages.push_back(lookStage());
        stages.push_back(channelViewStage());
    }
    // One picture alone has no composition stage. A premultiplied float frame is over the
    // board from its input on.
    if (choice.checkerboard &&
        !(choice.floatValues && choice.premultiplied && choice.view != ViewStage::generated))
        stages.push_back(checkerboardStage());
    return stages;
}

ShownRange rangeShown(const PictureLook& look, const ValueRange& frameRange) {
    ShownRange range;
    if (!look.rangeFromFrame) {
        range.min = look.rangeMin;
        range.max = look.rangeMax;
    } else if (frameRange.known) {
        range.min = frameRange.min;
        range.max = frameRange.max;
    }
    return range;
}

float boardInFrameValues(float shown, const PictureToDraw& picture) {
    const PictureLook& look = picture.look;
    const FrameImage* frame = picture.pictures[0].frame;
    if (look.view == ViewTransform::range) {
        if (frame && frame->vectorLayer) return shown * 2 - 1;
        const ShownRange range = rangeShown(look, frame ? frame->valueRange : ValueRange{});
        return range.min + shown * (range.max - range.min);
    }
    float value = shown;
    switch (look.view) {
        case ViewTransform::tone: {
            const float t = std::pow(shown, 2.2f);  // x / (x + 1)
            value = t / (1.0f - t);
            break;
        }
        case ViewTransform::srgb:
            value = shown <= 0.04045f ? shown / 12.92f : std::pow((shown + 0.055f) / 1.055f, 2.4f);
            break;
        case ViewTransform::linear:
        case ViewTransform::range:
            break;
    }
    return value / std::exp2(look.exposureStops);
}

std::string assembleFragmentSource(const std::vector<DisplayStage>& stages) {
    std::string source = "#version 330 core\nin vec2 vUV;\nout vec4 fragColor;\n";
    for (const DisplayStage& stage : stages) source += "\n" + stage.declarations;
    source += "\nvoid main() {\n    vec4 c;\n";
    for (const DisplayStage& stage : stages) source += "    {\n" + stage.statements + "    }\n";
    source += "    fragColor = vec4(c.rgb, 1.0);\n}\n";
    return source;
}
