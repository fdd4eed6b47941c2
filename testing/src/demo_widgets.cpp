/*
 * Generates a small set of placeholder interface assets in code and writes them below a root
 * folder: widget sprites, two short sounds and a thumbnail picture. Box paints a sprite in memory
 * and Spr encodes it to file bytes, while Tone synthesises samples and wraps them as a wave file.
 * WriteDemoWidgets holds the table of names, sizes and colours, passes each result to Write and
 * gathers the outcomes into one flag.
 */
#include "testing/demo_widgets.h"

#include "demo_files.h"
#include "testing/raw_picture_writer.h"
#include "testing/spr_writer.h"
#include "testing/wave_writer.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A box: a one-pixel frame, a lighter top half over the fill.
CSprFixtureSprite Box(uint16_t width, uint16_t height, uint16_t frame, uint16_t fill,
                      uint16_t light) {
    // Pixels are appended row by row from the top, giving width * height entries. The frame test
    // wins over the shading, and height / 2 rounds down: a height of 30 gives rows 1 to 14 the
    // light colour and rows 15 to 28 the fill.
    CSprFixtureSprite sprite;
    sprite.width = width;
    sprite.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            sprite.pixels.push_back(edge ? frame : y < height / 2 ? light : fill);
        }
    }
    return sprite;
}

std::string Spr(const CSprFixtureSprite& sprite) {
    const std::vector<uint8_t> bytes = WriteSprFile({sprite});
    return std::string(bytes.begin(), bytes.end());
}

std::string Tone(double frequency, double seconds) {
    const int rate = 22050;
    // The cast drops the fraction of a sample: 22050 * 0.05 is 1102.5, so 1102 samples are made.
    std::vector<int16_t> samples(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The gain falls in a straight line from 1 at the first sample to just above 0 at the
        // last, so the tone does not stop abruptly. The peak of 9000 stays well inside the 16-bit
        // range.
        const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(samples.size());
        samples[i] = static_cast<int16_t>(9000.0 * fade * std::sin(2 * M_PI * frequency * t));
    }
    CWaveWriterFile file;
    file.rate = rate;
    file.data = PcmBytes(samples.data(), samples.size());
    return BuildWave(file);
}

} // namespace

// Returns true when every write succeeded. Because &= evaluates its right side even when ok is
// already false, one failed file does not keep the later ones from being written.
bool WriteDemoWidgets(const fs::path& root) {
    const uint16_t frame = Rgb(200, 170, 90), dark = Rgb(40, 32, 24), mid = Rgb(80, 64, 40),
                   pressed = Rgb(120, 90, 40), grey = Rgb(70, 70, 70), on = Rgb(150, 110, 40);
    struct CPicture {
        const char* name;
        CSprFixtureSprite sprite;
    };
    // The last two arguments of Box are fill, then light, so "bouton" is dark below and mid above.
    // Passing the same colour twice gives a flat face, and "fleche_h" and "fleche_b" differ just
    // by having the two swapped.
    const std::vector<CPicture> pictures = {
        {"bouton", Box(120, 30, frame, dark, mid)},
        {"boutonp", Box(120, 30, frame, pressed, on)},
        {"boutoni", Box(120, 30, grey, dark, dark)},
        {"commut", Box(120, 24, frame, dark, mid)},
        {"commutp", Box(120, 24, frame, pressed, pressed)},
        {"commut2", Box(120, 24, frame, on, pressed)},
        {"commut2p", Box(120, 24, frame, pressed, on)},
        {"onglet", Box(90, 24, frame, dark, mid)},
        {"ongletp", Box(90, 24, frame, pressed, pressed)},
        {"onglet2", Box(90, 24, frame, on, pressed)},
        {"piste", Box(200, 16, frame, dark, dark)},
        {"curseur", Box(12, 16, frame, on, on)},
        {"ascenseur", Box(16, 200, frame, dark, dark)},
        {"ascpouce", Box(16, 24, frame, on, on)},
        {"fleche_h", Box(16, 16, frame, mid, on)},
        {"fleche_b", Box(16, 16, frame, on, mid)},
        {"liste", Box(300, 200, frame, dark, dark)},
        {"saisie", Box(160, 24, frame, dark, dark)},
        {"page", Box(400, 300, frame, dark, dark)},
    };
    bool ok = true;
    // Both folders receive the same pictures at the same pixel sizes; nothing is scaled to the
    // folder's resolution.
    for (const char* folder : {"800X600", "640X480"}) {
        for (const CPicture& picture : pictures)
            ok &= Write(root / "Interface" / folder / (std::string(picture.name) + ".spr"),
                        Spr(picture.sprite));
    }
    ok &= Write(root / "Interface" / "Sounds" / "onglet.wav", Tone(740, 0.05));
    ok &= Write(root / "Interface" / "Sounds" / "defile.wav", Tone(520, 0.03));
    // A small landscape thumbnail: sky over hills, with a magenta (transparent) corner.
    std::vector<uint16_t> pixels;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            // The sine moves the skyline by up to 7 rows either way after truncation: at x = 0 the
            // hill starts at row 36, at x = 14 at row 43. The colour sums below stay under 255,
            // since y ends at 59.
            const bool hill = y > 35 + static_cast<int>(8 * std::sin(x / 9.0));
            uint16_t pixel = hill ? Rgb(60, 120 + y, 50) : Rgb(90 + y, 140 + y, 230);
            if (x < 6 && y < 6) pixel = Rgb(255, 0, 255);
            pixels.push_back(pixel);
        }
    }
    ok &= Write(root / "Interface" / "vignette.raw", BuildRawPicture(80, 60, pixels));
    return ok;
}
