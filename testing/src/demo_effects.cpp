/*
 * Builds the files of two demo effects in memory, a burning torch and a glow, and returns them as
 * a map from relative path to content; writing them to disk is left to the caller. The torch joins
 * a model, a texture and a looping script, while the glow is a script alone. The pieces find each
 * other by name, so a renamed part, texture or script must be changed wherever it is mentioned.
 */
#include "testing/demo_effects.h"

#include <vector>

#include "testing/effect_writer.h"
#include "testing/model_builder.h"

std::map<std::string, std::string> BuildDemoEffects() {
    std::map<std::string, std::string> files;
    // These folder prefixes must match the ones in the map's keys, "Mesh/" and "Texture/".
    files["fxauto.cfg"] = FxAutoConfig("Mesh\\", "Texture\\", "Anim\\");

    // The torch: a stick and a flame quad above it (up is -Y, as for the characters), the flame
    // flickering by its "pause".
    CModelFileBuilder model;
    model.AddMaterial("bois", "", 0xFF6B4A2B);
    model.AddMaterial("feu", "flamme.tga", 0xFFFFFFFF, 0.0f, 0x40000);
    model.AddPart("manche", "", "bois", 0.1f, CVector3(0.0f, -0.1f, 0.0f));
    model.AddPart("flamme", "", "feu", 0.25f, CVector3(0.0f, -0.4f, 0.0f));
    // Lifts the flame by 0.05, from -0.4 to -0.45, over 30 frames. The name must be that of the
    // part added above, which the fire script's main block names too.
    model.AddAnimation("flamme", 30, CVector3(0.0f, -0.4f, 0.0f), CVector3(0.0f, -0.45f, 0.0f));
    const std::vector<uint8_t> bytes = model.Write();
    files["Mesh/torche.db"] = std::string(bytes.begin(), bytes.end());
    // The size must match SizeX and SizeY in the script's mapping: 128 by 128 cut into pictures of
    // 64 by 64 gives the four of NumberOfTextures.
    files["Texture/flamme.tga"] = SolidTgaTexture(128, 128, 0xFFFF9020);

    files["torche.eff"] = CEffWriter::Autonome({"torche feu feu"});
    CSesWriter fire;
    // Side by side: a loop after an endless one would never start.
    fire.Raw("! the torch fire: four flame pictures and a warm flicker")
        .Mapping("flammes", {{"NumberOfTextures", "4"},
                             {"SizeX", "128"},
                             {"SizeY", "128"},
                             {"SizeTextureX", "64"},
                             {"SizeTextureY", "64"},
                             {"Duree", "12"},
                             {"Start", "Random"}})
        .Transparency("chaleur", {{"Type", "additive"},
                                  {"VariationType", "SINUS"},
                                  {"NbKeys", "2"},
                                  {"Degree0", "220,140,60"},
                                  {"Degree30", "255,200,90"},
                                  {"Variation", "30,20,10"}})
        .Main({"flamme"},
              {CSesWriter::Parallel({{0, {CSesWriter::Loop({CSesWriter::Call("flammes")})}},
                                     {0, {CSesWriter::Loop({CSesWriter::Call("chaleur")})}}})});
    files["feu.ses"] = fire.Build();

    files["lueur.eff"] = CEffWriter::Perso({"lueur"});
    CSesWriter glow;
    // The first and last keys are the same white, with the blue between them at 15, so the colour
    // does not jump when the loop starts again. Unlike the torch's endless loops, this one is
    // given a count of 3.
    glow.Transparency("halo", {{"Type", "additive_variable"},
                               {"NbKeys", "3"},
                               {"Degree0", "255,255,255"},
                               {"Degree15", "120,180,255"},
                               {"Degree30", "255,255,255"}})
        .Raw("main")
        .Raw(CSesWriter::Block({CSesWriter::Loop({CSesWriter::Call("halo")}, 3)}));
    files["lueur.ses"] = glow.Build();
    return files;
}
