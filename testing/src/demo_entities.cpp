#include "testing/demo_entities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testing/automaton_writer.h"
#include "testing/demo_effects.h"
#include "testing/entity_script_writer.h"
#include "testing/model_builder.h"
#include "testing/program_writer.h"
#include "testing/spr_writer.h"
#include "testing/tga_writer.h"
#include "testing/wave_writer.h"

namespace {

namespace demo_entity_files {

using namespace DemoEntities;

void WriteOrThrow(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A half turn about X would flip the body; a quarter turn makes the pelvis's -Y axis the
// forward direction, so that the body frame (turned back by a quarter) faces -Z like the root.
constexpr CQuat kPelvisTurn{0.70710678f, 0.0f, 0.0f, 0.70710678f};

struct CBoneRest {
    const char* name;
    const char* parent;
    CVector3 position;
};

// The legs are boxes of this length from the hip down to the foot, their bones at their middle.
constexpr float kLegLength = 0.85f;

// The characters' bones, up being -Y: the reference point on the ground under the pelvis, and
// every other bone placed from it, so that moving the reference carries the whole body.
const std::vector<CBoneRest>& HumanBones() {
    static const std::vector<CBoneRest> bones = {
        {"_REPERE", "", {0.0f, 0.0f, 0.0f}},
        {"bassin", "_REPERE", {0.0f, -0.9f, 0.0f}},
        {"jambeD", "_REPERE", {0.125f, -kLegLength / 2.0f, 0.0f}},
        {"jambeG", "_REPERE", {-0.125f, -kLegLength / 2.0f, 0.0f}},
        {"torse", "_REPERE", {0.0f, -1.2f, 0.0f}},
        {"tete", "torse", {0.0f, -0.36f, 0.0f}},
        {"mainD", "torse", {0.32f, 0.28f, 0.0f}},
        {"mainG", "torse", {-0.32f, 0.28f, 0.0f}},
    };
    return bones;
}

void AddHumanBones(CModelFileBuilder& file) {
    for (const CBoneRest& bone : HumanBones())
        file.AddBone(bone.name, bone.parent, bone.position).orientation =
            bone.name == std::string("bassin") ? kPelvisTurn : CQuat();
}

// How a character type looks: its clothes, the lighter front of its chest, the skin of its face
// and hands, its hair (the rest of its head) and its legs, each a colour (0xRRGGBB) of its own
// texture "<name>_<part>.tga". A face and a chest on the front show which way a figure looks.
struct CFigure {
    const char* type;
    const char* name;
    uint32_t clothes, chest, skin, hair, legs;
};
// The hero in blue; the intro's keeper (the chapter's sage) in a red robe, white-haired; the
// ford's guard in leather.
constexpr CFigure kFigures[] = {
    {"TypeHumain", "humain", 0x30509C, 0x90B0E8, 0xE8B088, 0x3C2414, 0x243050},
    {"TypeSage", "sage", 0x98282C, 0xE09070, 0xD8A47C, 0xF0F0E8, 0x4C2418},
    {"TypeGarde", "garde", 0xA07040, 0xD8B080, 0xC08060, 0x281810, 0x503820},
};

// A character model: the bones and one mesh skinned to them, a box at each bone: legs side by
// side from the ground to the pelvis, the pelvis, the torso above it, the head on top and the
// hands against the torso's sides (sizes along the model's X, Y and Z; up is -Y). Few and long
// outlines: the device and the software path may draw an edge a pixel apart. The culling box of a
// skinned character is the skinned box of its first part, so the whole body is that part: a body of
// one part per bone would be culled, and its panorama cells redrawn, by the hips alone.
std::string HumanModel(const CFigure& figure) {
    CModelFileBuilder model;
    const std::string name = figure.name;
    for (const char* part : {"habit", "poitrine", "peau", "cheveux", "jambes"})
        model.AddMaterial(part, (name + "_" + part + ".tga").c_str());
    AddHumanBones(model);
    model.AddSkinnedBoxes("corps", "_REPERE", "habit",
                          {{"bassin", {0.5f, 0.22f, 0.25f}},
                           {"torse", {0.52f, 0.44f, 0.26f}, "habit", "poitrine"},
                           {"tete", {0.26f, 0.26f, 0.26f}, "cheveux", "peau"},
                           {"jambeD", {0.25f, kLegLength, 0.2f}, "jambes"},
                           {"jambeG", {0.25f, kLegLength, 0.2f}, "jambes"},
                           {"mainD", {0.12f, 0.12f, 0.12f}, "peau"},
                           {"mainG", {0.12f, 0.12f, 0.12f}, "peau"}});
    return Text(model.Write());
}

void WriteFigure(const std::filesystem::path& base, const CFigure& figure) {
    WriteOrThrow(base / "Models" / (std::string(figure.type) + ".db"), HumanModel(figure));
    const std::pair<const char*, uint32_t> colours[] = {{"habit", figure.clothes},
                                                        {"poitrine", figure.chest},
                                                        {"peau", figure.skin},
                                                        {"cheveux", figure.hair},
                                                        {"jambes", figure.legs}};
    for (const auto& [part, colour] : colours)
        WriteOrThrow(base / "Textures" / (std::string(figure.name) + "_" + part + ".tga"),
                     SolidTgaTexture(16, 16, colour));
}

// A bone in a key of a character animation: moved by `offset` from its rest position and turned
// by `turn`, in its parent's axes, from its rest orientation. Bones a pose leaves out stay at rest.
struct CBoneKey {
    const char* bone;
    CVector3 offset;
    CQuat turn;
};
using CHumanPose = std::vector<CBoneKey>;

// An animation of the character skeleton keyed `keys` + 1 times evenly over its frames, each key
// the pose at its share of the animation (0 at its first frame, 1 at its last). The entity poses
// animation frame t at key time t + 1, so the keys run from 1 to `frames`: a cycle that hands
// its last pose to the next one's first then moves as evenly across the change as within it.
template <typename Pose> std::string HumanMotion(uint32_t frames, uint32_t keys, const Pose& pose) {
    CModelFileBuilder file;
    AddHumanBones(file);
    const uint32_t last = frames - 1;
    std::vector<std::pair<uint32_t, CHumanPose>> poses;
    for (uint32_t key = 0; key <= keys; ++key) {
        const uint32_t frame = (last * key + keys / 2) / keys;
        poses.emplace_back(frame + 1, pose(static_cast<float>(frame) / static_cast<float>(last)));
    }
    for (const CBoneRest& bone : HumanBones()) {
        CDbAnimation& track = file.AddAnimation(bone.name, frames);
        track.posKeys.clear();
        track.rotKeys.clear();
        const CQuat rest = bone.name == std::string("bassin") ? kPelvisTurn : CQuat();
        for (const auto& [time, keyed] : poses) {
            CVector3 position = bone.position;
            CQuat turn = rest;
            for (const CBoneKey& key : keyed)
                if (key.bone == std::string(bone.name)) {
                    position = position + key.offset;
                    turn = key.turn.Mul(rest);
                }
            track.posKeys.push_back(DbPosKey(time, position));
            track.rotKeys.push_back(DbRotKey(time, turn));
        }
    }
    return Text(file.Write());
}

// One animation of the character skeleton: each bone moves from its rest position by `from` to
// its rest position by `to` (offsets by bone name; others stay), the pelvis keeps its turn.
struct COffset {
    const char* bone;
    CVector3 from, to;
};
std::string HumanAnimation(uint32_t frames, const std::vector<COffset>& offsets) {
    return HumanMotion(frames, 1, [&offsets](float share) {
        CHumanPose pose;
        for (const COffset& offset : offsets)
            pose.push_back({offset.bone, offset.from + (offset.to - offset.from) * share, CQuat()});
        return pose;
    });
}

// A leg turned about its hip so that its foot lies `ahead` of the hip along the way (-Z). A rigid
// leg's foot rises off the ground as it leaves the vertical, by `FootRise`.
CBoneKey LegReaching(const char* leg, float ahead) {
    const CQuat turn = CQuat::FromAxisAngle({1.0f, 0.0f, 0.0f}, -std::asin(ahead / kLegLength));
    const CVector3 half{0.0f, kLegLength / 2.0f, 0.0f};
    return {leg, turn.Rotate(half) - half, turn};
}
float FootRise(float ahead) {
    return kLegLength - std::sqrt(kLegLength * kLegLength - ahead * ahead);
}

// A pose of a step: the reference point `reference` ahead along the way (behind when negative),
// with the body over it, and the feet of the two legs that far ahead of the hip. The body sinks
// by what the leg nearer the vertical lifts its foot, so that it stands on the ground.
CHumanPose StridePose(float reference, const char* legA, float aheadA, const char* legB,
                      float aheadB, const CVector3& lean = {}) {
    const CVector3 sink{0.0f, std::min(FootRise(aheadA), FootRise(aheadB)), 0.0f};
    CBoneKey a = LegReaching(legA, aheadA), b = LegReaching(legB, aheadB);
    a.offset = a.offset + sink;
    b.offset = b.offset + sink;
    return {{"_REPERE", {0.0f, 0.0f, -reference}, CQuat()},
            a,
            b,
            {"bassin", sink, CQuat()},
            {"torse", sink + lean, CQuat()}};
}

// A step that carries the reference point `stride` ahead while the leg `swing` swings through.
// The position frame, where the patch under a figure lies, catches up with the reference point
// only when the step ends; so the foot the figure stands on stays planted at the position frame
// all through the step while the body goes on ahead of it, and the swinging foot comes from one
// stride behind it to one stride beyond, where it stands for the next step.
CHumanPose StepPose(float share, float stride, const char* swing, const char* stance,
                    const CVector3& lean) {
    const float reference = share * stride;
    return StridePose(reference, stance, -reference, swing, reference - stride, lean);
}

// The step back follows itself, and the idle state follows it: it begins and ends with the feet
// together under the body. The left foot steps back in the first half while the figure stands on
// the right one, at the position frame; then the right foot joins it. Neither foot slides.
CHumanPose StepBackPose(float share, float stride) {
    const float reference = share * stride;
    return StridePose(reference, "jambeG", stride * std::min(1.0f, 2.0f * share) - reference,
                      "jambeD", stride * std::max(0.0f, 2.0f * share - 1.0f) - reference);
}

// The walk moves the reference point half a unit forward (-Z) a step of 14 frames (the last
// frame of 15): at 30 frames a second, a little over one unit a second. The run takes the same
// stride in 7 frames, twice as fast.
constexpr uint32_t kStepFrames = 15;
constexpr uint32_t kRunStepFrames = 8;
constexpr float kStride = 0.5f;
// The step back moves it 0.35 unit backward (+Z), a stride of -0.35, in 18 frames: a little over
// half the walk's speed.
constexpr uint32_t kBackStepFrames = 19;
constexpr float kBackStride = -0.35f;

// The automaton events of the characters, by number: what the world's keys post (forward, back,
// the two turns, forward while running), the flag's wave, then what the scenes and the adventure
// engine send (a pick or a give at height h is the first event of its kind plus h).
const std::vector<std::string>& EventNames() {
    static const std::vector<std::string> names = {
        "default",   "marche",   "recule",     "gauche",    "droite",      "course",
        "flotte",    "ouvre",    "ferme",      "ramasse 0", "ramasse 1",   "ramasse 2",
        "ramasse 3", "parle",    "parle fort", "libre 15",  "libre 16",    "donne 0",
        "donne 1",   "donne 2",  "donne 3",    "refuse",    "trouve",      "libre 23",
        "libre 24",  "libre 25", "libre 26",   "libre 27",  "retour auto", "accueil"};
    return names;
}

std::string EventName(int event) {
    return EventNames()[static_cast<size_t>(event)];
}

// The fight's states, which only a combat sets: the hero's blow, which ends back in "pause"; the
// stagger of the one struck who stays on his feet, also back in "pause"; and the fall of the one
// struck down, which ends lying on the ground, in "mort". None is interrupted. The intro's combat
// gives its hero "combat 29": the same blow.
void AddFightStates(std::vector<CAutStateText>& states) {
    for (const char* blow : {kFightBlowState, kIntroFightState})
        states.push_back({blow, "combat_coup", {"volatile"}, {{"default", "pause"}}});
    states.push_back({kFightStaggerState, "combat_recul", {"volatile"}, {{"default", "pause"}}});
    states.push_back({kFightFallState, "combat_chute", {"volatile"}, {{"default", kDeadState}}});
    states.push_back({kDeadState, "mort", {"break", "static"}, {{"default", kDeadState}}});
}

// The fall: the body tips backward (+Z) about its hips by a quarter turn, ever faster, while the
// hips sink, until it lies on its back with the hips over the reference point, the head behind
// them and the legs stretched out before them, the feet sliding forward along the ground. It lies
// where it stood, over its position frame, its back on the ground (its middle half the torso's
// depth above it).
CHumanPose FallPose(float share) {
    constexpr float kLying = 0.13f;
    const float tilt = share * share * 1.5707964f;
    const CQuat turn = CQuat::FromAxisAngle({1.0f, 0.0f, 0.0f}, -tilt);
    const CVector3 hips{0.0f, -kLegLength, 0.0f};
    const CVector3 sunk{0.0f, -std::max(kLegLength * std::cos(tilt), kLying), 0.0f};
    CHumanPose pose;
    for (const CBoneRest& bone : HumanBones())
        if (bone.parent == std::string("_REPERE"))
            pose.push_back(
                {bone.name, sunk + turn.Rotate(bone.position - hips) - bone.position, turn});
    return pose;
}

// The blow: the right hand raised behind the head comes down before the body and the torso
// leans into it, held there a moment after the one struck is down. The fall, to the ground, where
// "mort" keeps the body. The stagger: the torso thrown back by the blow and brought up again.
void WriteFightAnimations(const std::filesystem::path& base) {
    const CVector3 zero;
    const CVector3 raised{0.1f, -0.9f, 0.3f}, struck{0.1f, 0.4f, -0.8f};
    WriteOrThrow(
        base / "Anims" / "combat_coup.db",
        HumanAnimation(60, {{"mainD", raised, struck}, {"torse", zero, {0.0f, 0.1f, -0.2f}}}));
    WriteOrThrow(base / "Anims" / "combat_chute.db", HumanMotion(40, 39, FallPose));
    const CVector3 thrown{0.0f, 0.2f, 0.6f};
    WriteOrThrow(base / "Anims" / "combat_recul.db", HumanAnimation(40, {{"torse", thrown, zero}}));
    WriteOrThrow(base / "Anims" / "mort.db",
                 HumanMotion(2, 1, [](float) { return FallPose(1.0f); }));
}

void WriteCharacters(const std::filesystem::path& base) {
    const std::string walk = "marche", run = EventName(kEventRun), left = "gauche",
                      right = "droite", back = EventName(kEventBack);
    const std::string stepRight = "marche droite - marche gauche";
    const std::string stepLeft = "marche gauche - marche droite";
    const std::string runRight = "course droite - course gauche";
    const std::string runLeft = "course gauche - course droite";
    const std::string stepBack = "recule";
    // Every gesture starts from the idle state and ends back in it; the turns, the walk steps,
    // the run steps and the steps back keep theirs.
    std::vector<std::pair<std::string, std::string>> fromPause = {{walk, stepRight},
                                                                  {run, runRight},
                                                                  {back, stepBack},
                                                                  {left, "tourne gauche"},
                                                                  {right, "tourne droite"}};
    std::vector<CAutStateText> gestures;
    const auto once = [&](const std::string& state, const std::string& animation,
                          const std::string& then) {
        gestures.push_back({state, animation, {"volatile"}, {{"default", then}}});
    };
    // Picking from the ground (height 0) to above the head (3): bending to the object, then
    // rising back; neither half is interrupted. The pick and give watches wait on these names.
    for (int h = 0; h < 4; ++h) {
        const std::string n = std::to_string(h);
        fromPause.emplace_back(EventName(kEventPick + h), "pause - pick " + n);
        once("pause - pick " + n, "pick_" + n + "_a", "pick " + n + " - pause");
        once("pick " + n + " - pause", "pick_" + n + "_b", "pause");
        fromPause.emplace_back(EventName(kEventGive + h), "pause - give " + n);
        once("pause - give " + n, "give_" + n + "_a", "give " + n + " - pause");
        once("give " + n + " - pause", "give_" + n + "_b", "pause");
    }
    // The talk while a line is said, the refusal of an offered item, the look around of an
    // explore without object ("trouve"), the greeting of a character whom the hero comes to
    // talk to, and the return to the character's own behaviour after a conversation (a state
    // whose name begins with "aauto").
    for (const auto& [event, state, animation] :
         {std::tuple{kEventTalk, "parle", "parle"},
          std::tuple{kEventTalkLoud, "parle fort", "parle"},
          std::tuple{kEventRefuse, "refuse", "refuse"}, std::tuple{kEventFind, "trouve", "trouve"},
          std::tuple{kEventGreet, "accueil", "accueil"}}) {
        fromPause.emplace_back(EventName(event), state);
        once(state, animation, "pause");
    }
    fromPause.emplace_back(EventName(kEventBackToSelf), "aauto pause");
    // Standing idle, a character is not resolved against the others: one who walks into him is
    // pushed aside, he is not shoved (through a wall).
    const std::vector<std::string> idle = {"break", "standby", "static", "nocolli"};
    gestures.push_back({"aauto pause", "pause", idle, {{"default", "pause"}}});

    std::vector<CAutStateText> states = {
        {"pause", "pause", idle, fromPause},
        {"tourne gauche",
         "tourne_g",
         {"break", "rotation_1"},
         {{walk, stepRight},
          {run, runRight},
          {back, stepBack},
          {left, "tourne gauche"},
          {right, "tourne droite"},
          {"default", "pause"}}},
        {"tourne droite",
         "tourne_d",
         {"break", "rotation_1"},
         {{walk, stepRight},
          {run, runRight},
          {back, stepBack},
          {left, "tourne gauche"},
          {right, "tourne droite"},
          {"default", "pause"}}},
        // The steps are not interruptible: the walk and the run change foot at the end of a
        // step, pass into each other there, and end on the idle state once their events stop.
        {stepRight,
         "marche_dg",
         {"volatile", "rotation_1"},
         {{walk, stepLeft}, {run, runLeft}, {"default", "pause"}}},
        {stepLeft,
         "marche_gd",
         {"volatile", "rotation_1"},
         {{walk, stepRight}, {run, runRight}, {"default", "pause"}}},
        {runRight,
         "course_dg",
         {"volatile", "rotation_1"},
         {{run, runLeft}, {walk, stepLeft}, {"default", "pause"}}},
        {runLeft,
         "course_gd",
         {"volatile", "rotation_1"},
         {{run, runRight}, {walk, stepRight}, {"default", "pause"}}},
        // The step back, shorter and slower than the walk's, one after the other while the event
        // comes; it may turn as the walk does.
        {stepBack,
         "recule",
         {"volatile", "rotation_1"},
         {{back, stepBack}, {walk, stepRight}, {"default", "pause"}}},
    };
    states.insert(states.end(), gestures.begin(), gestures.end());
    AddFightStates(states);
    WriteOrThrow(base / "Auto" / "humain.aut", WriteAutomaton(states));
    WriteFightAnimations(base);

    const CVector3 zero;
    WriteOrThrow(base / "Anims" / "pause.db",
                 HumanAnimation(30, {{"tete", zero, {0.0f, -0.02f, 0.0f}}}));
    // The walk and the run: the right foot stands while the left swings through ("marche droite -
    // marche gauche"), then the other way; the run with the torso leant forward.
    const CVector3 runLean{0.0f, 0.0f, -0.15f};
    struct CStep {
        const char* name;
        uint32_t frames;
        const char *swing, *stance;
        CVector3 lean;
    };
    for (const CStep& step : {CStep{"marche_dg", kStepFrames, "jambeG", "jambeD", zero},
                              CStep{"marche_gd", kStepFrames, "jambeD", "jambeG", zero},
                              CStep{"course_dg", kRunStepFrames, "jambeG", "jambeD", runLean},
                              CStep{"course_gd", kRunStepFrames, "jambeD", "jambeG", runLean}})
        WriteOrThrow(base / "Anims" / (std::string(step.name) + ".db"),
                     HumanMotion(step.frames, step.frames - 1, [&step](float share) {
                         return StepPose(share, kStride, step.swing, step.stance, step.lean);
                     }));
    WriteOrThrow(base / "Anims" / "recule.db",
                 HumanMotion(kBackStepFrames, kBackStepFrames - 1,
                             [](float share) { return StepBackPose(share, kBackStride); }));
    WriteOrThrow(base / "Anims" / "tourne_g.db",
                 HumanAnimation(10, {{"torse", zero, {-0.05f, 0.0f, 0.0f}}}));
    WriteOrThrow(base / "Anims" / "tourne_d.db",
                 HumanAnimation(10, {{"torse", zero, {0.05f, 0.0f, 0.0f}}}));
    // The pick: the torso leans forward and the right hand goes down to the object, lower for a
    // lower height (up is -Y). The give: the right hand held out before the body at that height.
    for (int h = 0; h < 4; ++h) {
        const std::string n = std::to_string(h);
        const CVector3 lean{0.0f, 0.4f - 0.1f * h, -0.3f}, reach{0.1f, 0.9f - 0.5f * h, -0.4f};
        WriteOrThrow(base / "Anims" / ("pick_" + n + "_a.db"),
                     HumanAnimation(15, {{"torse", zero, lean}, {"mainD", zero, reach}}));
        WriteOrThrow(base / "Anims" / ("pick_" + n + "_b.db"),
                     HumanAnimation(15, {{"torse", lean, zero}, {"mainD", reach, zero}}));
        const CVector3 hold{0.0f, 0.3f - 0.3f * h, -0.6f};
        WriteOrThrow(base / "Anims" / ("give_" + n + "_a.db"),
                     HumanAnimation(12, {{"mainD", zero, hold}}));
        WriteOrThrow(base / "Anims" / ("give_" + n + "_b.db"),
                     HumanAnimation(12, {{"mainD", hold, zero}}));
    }
    const CVector3 nod{0.0f, 0.05f, -0.05f}, shake{0.08f, 0.0f, 0.0f};
    WriteOrThrow(base / "Anims" / "parle.db",
                 HumanAnimation(20, {{"tete", zero, nod}, {"mainG", zero, {0.0f, -0.2f, -0.2f}}}));
    WriteOrThrow(base / "Anims" / "refuse.db", HumanAnimation(15, {{"tete", shake, zero - shake}}));
    WriteOrThrow(base / "Anims" / "trouve.db",
                 HumanAnimation(30, {{"tete", zero, shake}, {"torse", zero, {0.0f, 0.0f, -0.1f}}}));
    WriteOrThrow(base / "Anims" / "accueil.db",
                 HumanAnimation(15, {{"mainD", zero, {0.1f, -1.0f, -0.2f}}, {"tete", zero, nod}}));
    for (const CFigure& figure : kFigures) WriteFigure(base, figure);
}

// A rigid model of one cube, with its default "pause" animation of one still record.
void WriteThing(const std::filesystem::path& base, const char* type, const char* anim,
                const char* texture, float size) {
    CModelFileBuilder model;
    model.AddMaterial("matiere", texture);
    model.AddPart("piece", "", "matiere", size);
    WriteOrThrow(base / "Models" / (std::string(type) + ".db"), Text(model.Write()));
    CModelFileBuilder animation;
    animation.AddPart("piece", "", "matiere", size);
    animation.AddAnimation("piece", 2);
    WriteOrThrow(base / "Anims" / (std::string(anim) + ".db"), Text(animation.Write()));
}

// The flag on its pole: a skeleton of two bones, a still "pause" and a "flotte" in the wind.
void WriteFlag(const std::filesystem::path& base) {
    CModelFileBuilder model;
    model.AddMaterial("toile", "toile.tga");
    model.AddBone("mat");
    model.AddBone("drapeau", "mat", {0.3f, -2.0f, 0.0f});
    model.AddPart("hampe", "mat", "toile", 0.1f, {}, "mat");
    model.AddPart("etoffe", "drapeau", "toile", 0.4f, {}, "drapeau");
    WriteOrThrow(base / "Models" / "TypeFanion.db", Text(model.Write()));
    WriteOrThrow(base / "Textures" / "toile.tga", SolidTgaTexture(16, 16, 0xC02020));
    for (const auto& [name, to] : {std::pair{"fanion_pause", CVector3{0.3f, -2.0f, 0.0f}},
                                   std::pair{"fanion_flotte", CVector3{0.5f, -2.0f, 0.1f}}}) {
        CModelFileBuilder animation;
        animation.AddBone("mat");
        animation.AddBone("drapeau", "mat", {0.3f, -2.0f, 0.0f});
        animation.AddAnimation("mat", 20);
        animation.AddAnimation("drapeau", 20, {0.3f, -2.0f, 0.0f}, to);
        WriteOrThrow(base / "Anims" / (std::string(name) + ".db"), Text(animation.Write()));
    }
    WriteOrThrow(
        base / "Auto" / "fanion.aut",
        WriteAutomaton(
            {{"pause", "fanion_pause", {"break", "standby", "static"}, {{"flotte", "flotte"}}},
             {"flotte", "fanion_flotte", {"volatile"}, {{"default", "pause"}}}}));
    WriteOrThrow(base / "Programs" / (std::string(kFlagProgram) + ".pge"),
                 WriteAutoProgram({"LABEL \"vent\"", "EVENT \"flotte\"", "SYNCSTATE \"flotte\"",
                                   "PULSE 1", "SYNCTIME 2", "LOOP \"vent\" 0"}));
}

// The intro's altar, which the intro's combat sets into its fight state as its second fighter:
// the crate's block of wood on a bone of its own, still in "pause"; struck, it jolts up a little
// and settles back ("combat 29"), and is in "pause" again once the blow has landed.
void WriteAltar(const std::filesystem::path& base) {
    CModelFileBuilder model;
    model.AddMaterial("matiere", "bois.tga");
    model.AddBone("socle");
    model.AddPart("piece", "socle", "matiere", 0.5f, {}, "socle");
    WriteOrThrow(base / "Models" / "TypeAutel.db", Text(model.Write()));
    for (const auto& [name, frames, from] :
         {std::tuple{"autel_repos", 2u, CVector3{}},
          std::tuple{"autel_frappe", 40u, CVector3{0.0f, -0.1f, 0.0f}}}) {
        CModelFileBuilder animation;
        animation.AddBone("socle");
        animation.AddAnimation("socle", frames, from, {});
        WriteOrThrow(base / "Anims" / (std::string(name) + ".db"), Text(animation.Write()));
    }
    WriteOrThrow(
        base / "Auto" / "autel.aut",
        WriteAutomaton(
            {{"pause", "autel_repos", {"break", "standby", "static"}, {{"default", "pause"}}},
             {kIntroFightState, "autel_frappe", {"volatile"}, {{"default", "pause"}}}}));
}

// The flag's sounds, mono at 22050 Hz: a second of wind (a low hum, loud enough to measure at a
// distance) and a short flap.
void WriteFlagSounds(const std::filesystem::path& base) {
    const auto wave = [](double seconds, double frequency, double level) {
        std::vector<int16_t> pcm(size_t(seconds * 22050));
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = int16_t(level * 32767 * std::sin(6.283185307 * frequency * double(i) / 22050));
        CWaveWriterFile file;
        file.data = PcmBytes(pcm.data(), pcm.size());
        return BuildWave(file);
    };
    WriteOrThrow(base / "Sounds" / "vent.wav", wave(1.0, 110.0, 0.5));
    WriteOrThrow(base / "Sounds" / "claque.wav", wave(0.1, 440.0, 0.4));
}

// The chest's texture: 8-bit indices into a colour map of 256 browns, in planks.
std::string ChestTexture() {
    CTgaWriterPicture picture;
    picture.imageType = 1;
    picture.pixelDepth = 8;
    picture.width = 32;
    picture.height = 32;
    picture.colorMapEntrySize = 24;
    for (uint32_t n = 0; n < 256; ++n)
        picture.colorMap.push_back((60 + n * 3 / 5) << 16 | (30 + n * 2 / 5) << 8 | (10 + n / 5));
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) picture.pixels.push_back(y % 8 == 0 ? 20 : 120 + x * 4);
    return BuildTga(picture);
}

// The workshop's things: the chest (8-bit texture), the pane (a half-transparent material) and
// the block, each a rigid model of one cube with its still "pause".
void WriteWorkshopThings(const std::filesystem::path& base) {
    WriteThing(base, "TypeCoffre", "coffre", "coffre8.tga", 0.4f);
    WriteOrThrow(base / "Textures" / "coffre8.tga", ChestTexture());
    CModelFileBuilder pane;
    // Translucent: its faces are sorted and blended at the level of colour D's alpha.
    pane.AddMaterial("verre", "verre.tga", 0xFFFFFFFF, 0.5f, 0x2000000).colourD = 0x80FFFFFF;
    pane.AddPart("vitre", "", "verre", 0.6f);
    WriteOrThrow(base / "Models" / "TypeVitre.db", Text(pane.Write()));
    CModelFileBuilder still;
    still.AddPart("vitre", "", "verre", 0.6f);
    still.AddAnimation("vitre", 2);
    WriteOrThrow(base / "Anims" / "vitre.db", Text(still.Write()));
    WriteOrThrow(base / "Textures" / "verre.tga", SolidTgaTexture(16, 16, 0x80C0FF));
}

// The portraits of a character type that the head-up display shows on its main button: the
// bust ("<type>bu") while the hero talks to one of that type, the fighter ("<type>co") in a
// combat; 80 x 80, in the entity base's icon folder at both screen sizes.
void WritePortraits(const std::filesystem::path& base, const char* type) {
    const auto rgb = [](int r, int g, int b) {
        return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    };
    const auto portrait = [&](bool fighter) {
        CSprFixtureSprite sprite;
        sprite.width = 80;
        sprite.height = 80;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x) {
                const int fx = x - 40, fy = y - 30, bx = x - 40, by = y - 80;
                const bool face = fx * fx + fy * fy < 15 * 15;
                const bool body = bx * bx / 2 + by * by < 32 * 32;
                const bool edge = x < 3 || y < 3 || x > 76 || y > 76;
                sprite.pixels.push_back(edge   ? rgb(200, 170, 90)
                                        : face ? rgb(220, 170, 130)
                                        : body ? (fighter ? rgb(150, 40, 30) : rgb(60, 90, 140))
                                               : rgb(30, 30, 40));
            }
        const std::vector<uint8_t> bytes = WriteSprFile({sprite});
        return std::string(bytes.begin(), bytes.end());
    };
    for (const char* resolution : {"640X480", "800X600"}) {
        WriteOrThrow(base / "Icons" / resolution / (std::string(type) + "bu.spr"), portrait(false));
        WriteOrThrow(base / "Icons" / resolution / (std::string(type) + "co.spr"), portrait(true));
    }
}

// The hall's door: one bone "_REPERE" at the hinge and the panel skinned to it, reaching from the
// hinge along -X (up is -Y). The swings turn the bone a quarter turn about the vertical, opening
// toward +Z; the still states keep it at rest.
void WriteHallDoor(const std::filesystem::path& base) {
    CDbBuilder cube;
    const CDbMesh& unit = cube.AddCube("unite", "planche", 1.0f);
    std::vector<CVector3> panel;
    for (const CVector3& corner : unit.vertexPositions)
        panel.push_back({(corner.x - 0.5f) * kDoorWidth, (corner.y - 0.5f) * kDoorHeight,
                         corner.z * kDoorThickness});
    CModelFileBuilder model;
    model.AddMaterial("planche", "porte.tga");
    model.AddBone("_REPERE");
    CDbMesh& mesh = model.db.AddMesh("battantMesh", panel, unit.faceIndices, "planche");
    mesh.boneNames = {CString("_REPERE")};
    mesh.vertexBones.assign(mesh.vertexCount, 0);
    model.db.AddNode("battant", "_REPERE", "battantMesh");
    WriteOrThrow(base / "Models" / "TypePorte.db", Text(model.Write()));
    WriteOrThrow(base / "Textures" / "porte.tga", SolidTgaTexture(16, 16, 0x6B3A1E));
    // A still pose, and the swings from rest by a quarter turn, keyed every eighth of a turn.
    const auto animation = [&base](const char* name, uint32_t frames, float quarters) {
        CModelFileBuilder file;
        file.AddBone("_REPERE");
        CDbAnimation& track = file.AddAnimation("_REPERE", frames);
        track.rotKeys.clear();
        const int keys = quarters == 0.0f ? 1 : 4;
        for (int key = 0; key <= keys; ++key)
            track.rotKeys.push_back(
                DbRotKey((frames - 1) * static_cast<uint32_t>(key) / keys,
                         CQuat::FromAxisAngle(CVector3(0.0f, 1.0f, 0.0f),
                                              quarters * 1.5707964f * static_cast<float>(key) /
                                                  static_cast<float>(keys))));
        WriteOrThrow(base / "Anims" / (std::string(name) + ".db"), Text(file.Write()));
    };
    animation("porte_fermee", 2, 0.0f);
    animation("porte_ouvre", kDoorSwingFrames, 1.0f);
    animation("porte_ouverte", 2, 0.0f);
    animation("porte_ferme", kDoorSwingFrames, -1.0f);
    const std::string open = EventName(kEventOpen), close = EventName(kEventClose);
    const std::vector<std::string> still = {"break", "standby", "static"};
    WriteOrThrow(
        base / "Auto" / "porte.aut",
        WriteAutomaton(
            {{"pause", "porte_fermee", still, {{open, "open"}, {"default", "pause"}}},
             {"open", "porte_ouvre", {}, {{"default", "ouverte"}}},
             {"ouverte", "porte_ouverte", still, {{close, "close"}, {"default", "ouverte"}}},
             {"close", "porte_ferme", {}, {{"default", "pause"}}}}));

    // The latch: a bolt at the height of a hand, skinned to a bone at the foot of the jamb that
    // the event "ouvre" lifts by 0.3.
    constexpr CVector3 kRest{}, kLifted{0.0f, -0.3f, 0.0f};
    std::vector<CVector3> bolt;
    for (const CVector3& corner : unit.vertexPositions)
        bolt.push_back({corner.x * 0.15f, corner.y * 0.15f - 1.1f, corner.z * 0.15f});
    CModelFileBuilder latch;
    latch.AddMaterial("fer", "loquet.tga");
    latch.AddBone("tige");
    CDbMesh& boltMesh = latch.db.AddMesh("verrouMesh", bolt, unit.faceIndices, "fer");
    boltMesh.boneNames = {CString("tige")};
    boltMesh.vertexBones.assign(boltMesh.vertexCount, 0);
    latch.db.AddNode("verrou", "tige", "verrouMesh");
    WriteOrThrow(base / "Models" / "TypeLoquet.db", Text(latch.Write()));
    WriteOrThrow(base / "Textures" / "loquet.tga", SolidTgaTexture(16, 16, 0x404048));
    for (const auto& [name, frames, from, to] :
         {std::tuple{"loquet_bas", 2u, kRest, kRest},
          std::tuple{"loquet_leve", kLatchLiftFrames, kRest, kLifted},
          std::tuple{"loquet_haut", 2u, kLifted, kLifted}}) {
        CModelFileBuilder file;
        file.AddBone("tige");
        file.AddAnimation("tige", frames, from, to);
        WriteOrThrow(base / "Anims" / (std::string(name) + ".db"), Text(file.Write()));
    }
    WriteOrThrow(
        base / "Auto" / "loquet.aut",
        WriteAutomaton({{"pause", "loquet_bas", still, {{open, "leve"}, {"default", "pause"}}},
                        {"leve", "loquet_leve", {}, {{"default", "levee"}}},
                        {"levee", "loquet_haut", still, {{"default", "levee"}}}}));
    WriteOrThrow(base / "Programs" / (std::string(kHallLatchProgram) + ".pge"),
                 WriteAutoProgram({"SYNCSTATE \"leve\"", "PULSE 1"}));
}

// The wall the hall's door stands in, in three still pieces each placed on its box (up is -Y):
// the piece west of the doorway with the lintel over the doorway, the piece east of it, and the
// piece that runs north from the first one's west end.
struct CWallBlock {
    CVector3 low, high;
};
const std::vector<std::vector<CWallBlock>>& HallWallPieces() {
    constexpr float h = -2.6f, t = 0.1f;
    static const std::vector<std::vector<CWallBlock>> pieces = {
        {{{-1.2f, h, -t}, {1.2f, 0.0f, t}}, {{1.2f, h, -t}, {2.4f, -kDoorHeight - 0.05f, t}}},
        {{{-2.7f, h, -t}, {2.7f, 0.0f, t}}},
        {{{-t, h, -2.0f}, {t, 0.0f, 2.0f}}},
    };
    return pieces;
}

// A still model of blocks of one material (their corners in the model's space, up is -Y): the
// model file "Models/<type>.db" and its one-record animation "Anims/<anim>.db", with the texture
// of that colour.
void WriteBlocks(const std::filesystem::path& base, const std::string& type,
                 const std::string& anim, const std::vector<CWallBlock>& blocks,
                 const std::string& texture, uint32_t colour) {
    CDbBuilder cube;
    const CDbMesh& unit = cube.AddCube("unite", "matiere", 1.0f);
    std::vector<CVector3> points;
    std::vector<uint16_t> faces;
    for (const CWallBlock& block : blocks) {
        const auto first = static_cast<uint16_t>(points.size());
        for (const CVector3& corner : unit.vertexPositions) {
            const CVector3 t{corner.x + 0.5f, corner.y + 0.5f, corner.z + 0.5f};
            points.push_back({block.low.x + t.x * (block.high.x - block.low.x),
                              block.low.y + t.y * (block.high.y - block.low.y),
                              block.low.z + t.z * (block.high.z - block.low.z)});
        }
        for (uint16_t index : unit.faceIndices)
            faces.push_back(static_cast<uint16_t>(first + index));
    }
    for (const bool animation : {false, true}) {
        CModelFileBuilder file;
        file.AddMaterial("matiere", texture.c_str());
        file.db.AddMesh("blocsMesh", points, faces, "matiere");
        file.db.AddNode("blocs", "", "blocsMesh");
        if (animation) file.AddAnimation("blocs", 2);
        WriteOrThrow(base / (animation ? "Anims" : "Models") / ((animation ? anim : type) + ".db"),
                     Text(file.Write()));
    }
    WriteOrThrow(base / "Textures" / texture, SolidTgaTexture(16, 16, colour));
}

void WriteHallWall(const std::filesystem::path& base) {
    const auto& pieces = HallWallPieces();
    for (size_t n = 0; n < pieces.size(); ++n)
        WriteBlocks(base, "TypeMurSalle" + std::to_string(n + 1),
                    "mur_salle" + std::to_string(n + 1), pieces[n], "mur.tga", 0x8A8478);
}

// The ford's porch before the way into the hall, of red-painted timber that neither the ground's
// greens nor the earth's browns and beiges hide (up is -Y): the two posts on either side of the
// opening along Z, and the lintel across their tops, jutting out a little on every side.
void WriteFordPorch(const std::filesystem::path& base) {
    constexpr float h = -2.6f, lintel = -2.25f, post = 0.15f, reach = 1.1f;
    WriteBlocks(base, "TypePorche", "porche",
                {{{-post, lintel, -reach - post}, {post, 0.0f, -reach + post}},
                 {{-post, lintel, reach - post}, {post, 0.0f, reach + post}},
                 {{-0.22f, h, -reach - 0.3f}, {0.22f, lintel, reach + 0.3f}}},
                "porche.tga", 0xA83C24);
}

// The intro's two gifts on the ground, large and coloured apart so that the village's camera
// shows them from afar: the monks' gold cross standing 0.8 high, and the druids' mistletoe, a
// pale bundle of sprigs.
void WriteGifts(const std::filesystem::path& base) {
    WriteBlocks(base, "TypeCroixPosee", "croix_posee",
                {{{-0.06f, -0.8f, -0.06f}, {0.06f, 0.0f, 0.06f}},
                 {{-0.25f, -0.62f, -0.06f}, {0.25f, -0.5f, 0.06f}}},
                "croix.tga", kCrossColour);
    WriteBlocks(base, "TypeGuiPose", "gui_pose",
                {{{-0.2f, -0.3f, -0.2f}, {0.2f, 0.0f, 0.2f}},
                 {{-0.12f, -0.45f, -0.12f}, {0.12f, -0.3f, 0.12f}},
                 {{-0.3f, -0.2f, -0.08f}, {0.3f, -0.08f, 0.08f}}},
                "gui.tga", kMistletoeColour);
}

// The door's and the latch's families, types and objects, the hall wall's pieces and the ford's
// porch.
void AddHallDoorDefinitions(CEntityScriptWriter& w) {
    w.Section("SquelettePorte").Number("ID", 3).Text("Auto", "porte");
    w.Section("SqueletteLoquet").Number("ID", 4).Text("Auto", "loquet");
    w.Section("TypePorte").Number("ID", 33).Text("Squelette", "SquelettePorte");
    w.Section("TypeLoquet").Number("ID", 34).Text("Squelette", "SqueletteLoquet");
    w.Number("Radius", 10);
    for (int n = 1; n <= kHallWallPieces; ++n) {
        const std::string type = "TypeMurSalle" + std::to_string(n);
        // A radius of a hundredth: the pieces' collision is the module's own wall.
        w.Section(type).Number("ID", 34 + n).Text("Anim", "mur_salle" + std::to_string(n));
        w.Number("Radius", 1);
        // Scenery casts no shadow (Shade 0): a blob is a square of the thing's width under its
        // frame, which under a wall, a door hung on its hinge or a porch darkens the ground
        // around it rather than under it.
        w.Section(kHallWallName + std::to_string(n)).Number("ID", kHallWall + n - 1);
        w.Text("Type", type).Number("Shade", 0);
    }
    w.Section(kHallDoorName).Number("ID", kHallDoor).Text("Type", "TypePorte");
    w.Number("Shade", 0);
    w.Section(kHallLatchName).Number("ID", kHallLatch).Text("Type", "TypeLoquet");
    w.Number("Shade", 0);
    w.Section("TypePorche").Number("ID", 38).Text("Anim", "porche").Number("Radius", 1);
    w.Section(kFordPorchName).Number("ID", kFordPorch).Text("Type", "TypePorche");
    w.Number("Shade", 0);
}

std::string EntityBase() {
    CEntityScriptWriter w;
    w.Section("Path").Text("Mesh", "Models\\").Text("Texture", "Textures\\");
    w.Text("Anim", "Anims\\").Text("Auto", "Auto\\").Text("Program", "Programs\\");
    w.Text("Sound", "Sounds\\").Text("Icon", "Icons\\");
    w.Text("Effet", std::string(kEffectFolder) + "\\");
    w.Section("Config").Number("Unit", 10);
    w.Section("SqueletteHumain").Number("ID", 1).Text("Auto", "humain");
    w.Section("SqueletteFanion").Number("ID", 2).Text("Auto", "fanion");
    // Radius 30 is 0.3 world units; turns of 120 degrees a second. The characters stand up along
    // -Y: their collision centre is not turned (flag 1), so that it lies above their feet, not a
    // radius before or behind them; they collide with the decor as spheres (flag 2).
    w.Section("TypeGarde").Number("ID", 10).Text("Squelette", "SqueletteHumain");
    w.Number("Radius", 30).Number("Rotation", 120).Number("RotationC", 60).Number("Flags", 3);
    w.Section("TypeHumain").Number("ID", 11).Text("Squelette", "SqueletteHumain");
    w.Number("Radius", 30).Number("Rotation", 120).Number("RotationC", 60).Number("Flags", 3);
    w.Section("TypeSage").Number("ID", 12).Text("Squelette", "SqueletteHumain");
    w.Number("Radius", 30).Number("Rotation", 120).Number("RotationC", 60).Number("Flags", 3);
    w.Section("TypeCaisse").Number("ID", 20).Text("Anim", "caisse").Number("Radius", 40);
    w.Section("TypeObjet").Number("ID", 21).Text("Anim", "objet").Number("Radius", 10);
    w.Section("TypeCroixPosee").Number("ID", 23).Text("Anim", "croix_posee").Number("Radius", 15);
    w.Section("TypeGuiPose").Number("ID", 24).Text("Anim", "gui_pose").Number("Radius", 15);
    w.Section("TypeRepere").Number("ID", 22).Text("Anim", "repere").Number("Radius", 10);
    w.Section("TypeFanion").Number("ID", 30).Text("Squelette", "SqueletteFanion");
    w.Number("Radius", 20);
    // A driver without hardware 3D reads the "_E" lines instead: the same sounds.
    for (const char* suffix : {"", "_E"}) {
        w.GlobSound(kWindSound, "vent", 100, 100, 0, std::string("GlobSound") + suffix);
        w.SyncSound(kFlapSound, "flotte", "claque", 100, 100, 1, 0,
                    std::string("SyncSound") + suffix);
    }
    w.Section("SqueletteAutel").Number("ID", 9).Text("Auto", "autel");
    w.Section("TypeAutel")
        .Number("ID", 50)
        .Text("Squelette", "SqueletteAutel")
        .Number("Radius", 40);
    w.Section("TypeCoffre").Number("ID", 31).Text("Anim", "coffre").Number("Radius", 40);
    w.Section("TypeVitre").Number("ID", 32).Text("Anim", "vitre").Number("Radius", 60);
    AddHallDoorDefinitions(w);

    struct CObjectEntry {
        const char* name;
        int id;
        const char* type;
    };
    const CObjectEntry objects[] = {
        {"EntiteGarde", kGuard, "TypeGarde"},
        {"EntiteCaisse", kCrate, "TypeCaisse"},
        {"EntiteHeros", kHero, "TypeHumain"},
        {"EntiteSage", kSage, "TypeSage"},
        {"EntitePaladin", kPaladin, "TypeHumain"},
        {"EntiteBarde", kBard, "TypeHumain"},
        {"EntiteMarchand", kMerchant, "TypeHumain"},
        {"EntiteGardien", kKeeper, "TypeHumain"},
        {"EntiteGui", kMistletoe, "TypeObjet"},
        {"EntiteCroix", kCross, "TypeObjet"},
        {"EntiteBaton", kStaff, "TypeObjet"},
        {"EntiteEpee", kSword, "TypeObjet"},
        {"EntitePoseCroix", kCrossOnGround, "TypeCroixPosee"},
        {"EntiteCroixGue", kFordCross, "TypeCroixPosee"},
        {"EntitePoseGui", kMistletoeOnGround, "TypeGuiPose"},
        {"EntiteAutel", kAltar, "TypeAutel"},
        {kFlagName, kFlag, "TypeFanion"},
        {"EntiteCoffre", kChest, "TypeCoffre"},
        {"EntiteVitre", kPane, "TypeVitre"},
        {"EntiteBloc", kBlock, "TypeCaisse"},
    };
    // The people cast a shadow, of their silhouette (Shade 1) or a blob of their footprint
    // (Shadow 1), whichever the player's options draw.
    for (const CObjectEntry& object : objects) {
        w.Section(object.name).Number("ID", object.id).Text("Type", object.type);
        for (const CFigure& figure : kFigures)
            if (object.type == std::string(figure.type)) w.Number("Shade", 1).Number("Shadow", 1);
    }
    for (int marker : kMarkers)
        w.Section("EntiteRepere" + std::to_string(marker))
            .Number("ID", marker)
            .Text("Type", "TypeRepere");
    for (const auto& [name, id, effect] :
         {std::tuple{"VFXTorche", kTorchFx, "torche"}, std::tuple{"VFXLueur", kGlowFx, "lueur"},
          std::tuple{"VFXTorchePortee", kCarriedTorchFx, "torche"}})
        w.Section(name).Number("ID", id).Text("Effet", effect);
    return w.Build();
}

void WriteFiles(const std::string& root) {
    const std::filesystem::path base = std::filesystem::path(root) / kFolder;
    WriteOrThrow(base / kEventTable, WriteEventTable(EventNames()));
    WriteCharacters(base);
    WriteThing(base, "TypeCaisse", "caisse", "bois.tga", 0.5f);
    WriteThing(base, "TypeObjet", "objet", "bois.tga", 0.15f);
    WriteThing(base, "TypeRepere", "repere", "bois.tga", 0.05f);
    WriteOrThrow(base / "Textures" / "bois.tga", SolidTgaTexture(16, 16, 0x805020));
    WriteFlag(base);
    WriteFlagSounds(base);
    WriteAltar(base);
    WriteWorkshopThings(base);
    WriteHallDoor(base);
    WriteHallWall(base);
    WriteFordPorch(base);
    for (const auto& [name, bytes] : BuildDemoEffects())
        WriteOrThrow(base / kEffectFolder / name, bytes);
    WriteGifts(base);
    WritePortraits(base, "TypeHumain");
    WritePortraits(base, "TypeSage");
    WritePortraits(base, "TypeGarde");
    WriteOrThrow(base / "Entite.cfg", EntityBase());
}

} // namespace demo_entity_files
} // namespace

bool WriteDemoEntities(const std::string& root) {
    try {
        demo_entity_files::WriteFiles(root);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}
