// The demo's workshop played in the game's world, through the program's own world link, on the
// displays the player can choose: the software display (meshes and panorama drawn in software)
// and the Direct3D display on the OpenGL device. The torch burns on its box and in a character's
// hand, a glow plays on that character and ends, the flag waves by its program with its sounds,
// and the scene holds translucent faces, a mesh cut by the near plane, the 8-bit blob picture,
// blob and projected shadows and a chest drawn into the panorama. Each step checks the state the
// world gives, and what the frames show of it.
#include "demo_display_fixture.h"

#include "entities/effect_layer.h"
#include "entities/entity.h"
#include "entities/fx_autonome.h"
#include "entities/fx_effect.h"
#include "entities/fx_manager.h"
#include "entities/fx_perso.h"
#include "entities/program.h"
#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "platform/window.h"
#include "renderer/scene_renderer.h"
#include "testing/demo_game.h"
#include "world/camera_fixed.h"
#include "world/object_manager.h"
#include "world/tracker.h"
#include "world/world.h"
#include "world/world_game_link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace workshop_play_test {

using namespace DemoEntities;

constexpr int kFramesPerSecond = 30;
// Output frames the sound device mixes per world frame.
constexpr int kMixPerFrame = 1470;

int g_SoundWindow = 0;

class CMovingClock final : public CClockSource {
public:
    double Now() override { return m_Now; }
    double m_Now = 100.0;
};

using CPicture = std::vector<uint16_t>;

// Where a point of the world falls on the screen of a camera; false behind it.
bool OnScreen(const CCamera& camera, const CVector3& point, int& x, int& y) {
    CFrame at(RootFrame(), point, CQuat(), 1.0f);
    const CVector3 seen = at.GetPosition(const_cast<CCamera&>(camera).m_Frame);
    if (seen.z <= camera.m_Near) return false;
    const CScreenPoint p = camera.Project(seen);
    x = int(p.x);
    y = int(p.y);
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight;
}

// The pixels of a square of half side `r` around (x, y) that differ between two pictures.
int Differing(const CPicture& a, const CPicture& b, int x, int y, int r) {
    int count = 0;
    for (int v = std::max(0, y - r); v <= std::min(kHeight - 1, y + r); ++v)
        for (int u = std::max(0, x - r); u <= std::min(kWidth - 1, x + r); ++u)
            count += a[size_t(v) * kWidth + size_t(u)] != b[size_t(v) * kWidth + size_t(u)];
    return count;
}

int Luminance(uint16_t pixel) {
    return ((pixel >> 10) & 31) + ((pixel >> 5) & 31) + (pixel & 31);
}

// The pixels of that square that a shadow darkens: at most three quarters as bright as without
// the thing that casts it (the things themselves are no darker than the ground they stand on).
int Darkened(const CPicture& with, const CPicture& without, int x, int y, int r) {
    int count = 0;
    for (int v = std::max(0, y - r); v <= std::min(kHeight - 1, y + r); ++v)
        for (int u = std::max(0, x - r); u <= std::min(kWidth - 1, x + r); ++u) {
            const size_t i = size_t(v) * kWidth + size_t(u);
            count += 4 * Luminance(with[i]) < 3 * Luminance(without[i]);
        }
    return count;
}

// The voice of an entity's sound group that plays that sample id, or null.
CSndVoice* VoiceOf(CEntite& entity, int group, int sample) {
    if (!entity.m_pSoundBank) return nullptr;
    auto* found = static_cast<CSndGroup*>(entity.m_pSoundBank->m_Groups.FindById(group));
    if (!found) return nullptr;
    return static_cast<CSndVoice*>(found->m_Voices.FindById(sample));
}

class WorkshopPlayTest : public CDemoDisplayTest {
protected:
    // The demo installation written for the test run is the data root; time moves as the play
    // steps; sound plays on a virtual device that mixes when told.
    void SetUp() override {
        GetDataRoots().Add((std::string(OATHVALE_DEMO) + "\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
        SetDebugSink(+[](const char*) {});
        SetClockSource(&m_Time);
        setenv("OATHVALE_D3D", "1", 1);
        SetVirtualSoundDevice(&m_Sound);
        m_Snapshots = NewSnapshotFolder();
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&g_SoundWindow, 0, true));
    }
    void TearDown() override {
        m_pLink.reset();
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        CDemoDisplayTest::TearDown();
    }

    // The display of that kind, and the workshop's decor in a new world of that shadow mode.
    void Open(uint32_t kind, int shadowMode) {
        m_pLink.reset();
        m_Display = kind == kDisplay2D ? "software" : kind == kDisplayDirect3D ? "device" : "warp";
        ASSERT_TRUE(ListDisplayDevices());
        ASSERT_TRUE(SelectDisplayDevice("display", kWidth, kHeight, false, "Oathvale 2", 0, kind));
        ASSERT_EQ(GetDirect3DDevice() != nullptr && !SoftwareDisplayFlag, kind != kDisplay2D);
        CGameWorldSetup setup = DemoWorldSetup();
        setup.m_ShadowMode = shadowMode;
        m_pLink = CreateGameWorld(setup);
        ASSERT_TRUE(m_pLink->Open());
        ASSERT_TRUE(Services().LoadDecor(kWorkshopQuest, true));
        m_pLink->SetViewport({0, 0, kWidth, kHeight});
        m_pLink->SetViewRect({0, 0, kWidth, kHeight});
    }
    CWorld& World() { return static_cast<CGameWorld&>(*m_pLink).GetWorld(); }
    CWorldServices& Services() { return m_pLink->GetServices(); }
    ObjMan& Objects() { return World().GetObjectManager(); }
    CEntite& Entity(int id) {
        CEntite* entity = Objects().FindEntity(id);
        if (!entity) throw std::runtime_error("no entity " + std::to_string(id));
        return *entity;
    }
    CFXMan& Effects() { return *Objects().m_pFXMan; }
    CCamera& Camera() { return World().GetTracker()->m_pCurrentCamera->m_Camera; }

    // The people and things the play brings in, as the scripts bring them: the guard on his box,
    // the pane and the block on theirs; the camera follows the guard.
    void BringThePeople() {
        ASSERT_TRUE(Services().LoadPerso(kGuard, kWorkshopGuard.box, kWorkshopArea, -1));
        ASSERT_TRUE(Services().LoadObjet(kPane, kWorkshopPane.box, kWorkshopArea));
        ASSERT_TRUE(Services().LoadObjet(kBlock, kWorkshopBlock.box, kWorkshopArea));
        ASSERT_TRUE(Services().TrackEntity(kGuard));
        Frame();
        ASSERT_TRUE(Services().HasCamera());
        // The camera stays as it turned to the guard, whatever the play hides.
        ASSERT_TRUE(Services().FixCamera());
    }

    // One frame of the game: time, the world's step, the sound of that frame mixed.
    void Frame() {
        m_Time.m_Now += 1.0 / kFramesPerSecond;
        ASSERT_GE(Services().Step(), 0);
        ASSERT_TRUE(m_Sound.Advance(kMixPerFrame));
    }
    // The game's draw call; the screen read back, and kept as the play's snapshot of what it
    // shows.
    CPicture Draw(const std::string& what) {
        EXPECT_TRUE(m_pLink->Draw(ScreenSurface));
        char number[16];
        std::snprintf(number, sizeof number, "-%02d-", ++m_Draws);
        WritePicture(m_Snapshots / (m_Display + number + PictureName(what) + ".tga"),
                     FiveBitColours(ScreenSurface, kWidth, kHeight), kWidth, kHeight);
        CPicture picture(size_t(kWidth) * kHeight);
        ScreenSurface.Lock(0);
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint16_t*>(ScreenSurface.Row(y));
            std::copy(row, row + kWidth, picture.begin() + ptrdiff_t(y) * kWidth);
        }
        ScreenSurface.Unlock();
        return picture;
    }
    // The mixed output's loudness over `frames` frames of play.
    double Loudness(int frames) {
        m_Sound.Output().clear();
        for (int i = 0; i < frames; ++i) Frame();
        double sum = 0.0;
        for (int16_t sample : m_Sound.Output()) sum += double(sample) * sample;
        return m_Sound.Output().empty() ? 0.0 : std::sqrt(sum / double(m_Sound.Output().size()));
    }
    // Where an entity's feet fall on the screen.
    bool FeetOnScreen(int id, int& x, int& y) {
        return OnScreen(Camera(), Entity(id).m_pPositionFrame->GetPosition(RootFrame()), x, y);
    }

    void PlayTheEffects();
    void PlayTheFlag();
    void PlayTheScene(uint32_t kind);
    void PlayTheShadows(uint32_t kind);
    void Play(uint32_t kind);

    CMovingClock m_Time;
    CVirtualSoundDevice m_Sound;
    std::unique_ptr<CGameWorldLink> m_pLink;
    std::filesystem::path m_Snapshots;
    std::string m_Display;
    int m_Draws = 0;
};

// The torch on its box, the glow on the guard, the torch in his right hand: read from their
// files, their layers moving frame by frame, drawn while they run; the glow ends, the torch goes
// on.
void WorkshopPlayTest::PlayTheEffects() {
    SCOPED_TRACE("the effects");
    ASSERT_TRUE(Services().LoadFXAtBox(kTorchFx, kWorkshopTorch.box, kWorkshopArea, true));
    ASSERT_TRUE(Services().LoadFXOnEntity(kGlowFx, kGuard, 0));
    ASSERT_TRUE(Services().LoadLinkedFX(kCarriedTorchFx, kGuard, "mainD", true));
    for (int link : {kTorchFx, kGlowFx, kCarriedTorchFx}) ASSERT_TRUE(Services().StartFX(link));
    CFXEffet* torch = Effects().FindEffectOfLink(kTorchFx);
    CFXEffet* glow = Effects().FindEffectOfLink(kGlowFx);
    ASSERT_NE(torch, nullptr);
    ASSERT_NE(glow, nullptr);
    // One torch effect with two instances; the glow plays on the character.
    EXPECT_EQ(torch, Effects().FindEffectOfLink(kCarriedTorchFx));
    EXPECT_EQ(torch->GetKind(), CFXEffet::kAutonome);
    EXPECT_EQ(torch->GetInstanceCount(), 2);
    EXPECT_EQ(glow->GetKind(), CFXEffet::kPerso);
    ASSERT_EQ(torch->GetParts(kTorchFx).size(), 1u);
    ASSERT_EQ(torch->GetParts(kCarriedTorchFx).size(), 1u);
    CFXAutonome& fire = *torch->GetParts(kTorchFx)[0];
    CFXAutonome& carried = *torch->GetParts(kCarriedTorchFx)[0];
    ASSERT_NE(glow->GetPerso(kGlowFx), nullptr);
    CFXPerso& halo = *glow->GetPerso(kGlowFx);
    // The fire's two layers, as "feu.ses" calls them: the flame pictures and the warm flicker.
    ASSERT_EQ(fire.m_Records.size(), 1u);
    const std::vector<EffectLayerEntry>& layers = fire.m_Records[0].m_Layers;
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(std::string(layers[0].m_Name.c_str()), "flammes");
    EXPECT_EQ(std::string(layers[1].m_Name.c_str()), "chaleur");
    auto* pictures = dynamic_cast<CTextureAnimLayer*>(layers[0].m_pLayer.get());
    auto* flicker = dynamic_cast<CParamAnimLayer*>(layers[1].m_pLayer.get());
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(flicker, nullptr);
    ASSERT_FALSE(halo.m_Records.empty());
    ASSERT_FALSE(halo.m_Records[0].m_Layers.empty());
    auto* glowLayer = dynamic_cast<CParamAnimLayer*>(halo.m_Records[0].m_Layers[0].m_pLayer.get());
    ASSERT_NE(glowLayer, nullptr);

    // Two seconds: the flame pictures turn, the flicker and the glow's colour move, the carried
    // torch stays in the hand as the guard stands.
    CFrame* hand = Entity(kGuard).FindBone("mainD");
    ASSERT_TRUE(carried.m_Attached);
    ASSERT_EQ(carried.m_pParent, &Entity(kGuard));
    ASSERT_NE(hand, nullptr);
    std::set<int> textures;
    std::set<float> flickers, glows;
    for (int frame = 0; frame < 2 * kFramesPerSecond; ++frame) {
        Frame();
        textures.insert(pictures->m_Texture);
        flickers.insert(flicker->m_Output[0]);
        if (!halo.m_IsDone) glows.insert(glowLayer->m_Output[1]);
        const CVector3 at = carried.m_pPositionFrame->GetPosition(RootFrame());
        const CVector3 holding = hand->GetPosition(RootFrame());
        ASSERT_LT(std::hypot(at.x - holding.x, at.y - holding.y, at.z - holding.z), 0.01f) << frame;
    }
    EXPECT_GE(textures.size(), 3u);
    EXPECT_GE(flickers.size(), 10u);
    EXPECT_GE(glows.size(), 2u);
    // The renderer walks the running parts of the current area: both fires.
    std::set<CFXAutonome*> visible;
    for (CFXAutonome* part = Effects().FirstVisiblePart(-1); part;
         part = Effects().NextVisiblePart(-1))
        visible.insert(part);
    EXPECT_EQ(visible, (std::set<CFXAutonome*>{&fire, &carried}));

    // The glow plays its three rounds and ends; the torch, an endless loop, burns on.
    for (int frame = 0; frame < 10 * kFramesPerSecond && !Services().IsFXDone(kGlowFx); ++frame)
        Frame();
    EXPECT_TRUE(Services().IsFXDone(kGlowFx));
    EXPECT_FALSE(Services().IsFXDone(kTorchFx));
    EXPECT_TRUE(fire.m_Running);

    // Drawn: the fire on its box shows on the screen, and is gone once stopped.
    int x = 0, y = 0;
    const CPicture burning = Draw("the torch burning");
    ASSERT_TRUE(OnScreen(Camera(), fire.GetWorldBox().centre, x, y));
    Services().UnloadFX(kTorchFx);
    Frame();
    const CPicture out = Draw("the torch out");
    EXPECT_GT(Differing(burning, out, x, y, 12), 40);
    Services().UnloadFX(kGlowFx);
    Services().UnloadFX(kCarriedTorchFx);
    EXPECT_EQ(Effects().GetEffects().GetCount(), 0);
}

// The flag on the active layer waves by its program, raising its pulse; its wind loops and its
// flap sounds at each wave; the wind is louder with the flag near the camera, where the listener
// is.
void WorkshopPlayTest::PlayTheFlag() {
    SCOPED_TRACE("the flag");
    CEntite& flag = Entity(kFlag);
    ASSERT_EQ(Objects().GetPrograms().GetCount(), 1);
    auto& program = *static_cast<AutoProg*>(Objects().GetPrograms().GetHead());
    EXPECT_EQ(program.GetId(), kFlag);
    const int base = flag.m_SoundBaseId;
    CSndVoice* wind = VoiceOf(flag, base, kWindSound);
    CSndVoice* flap = VoiceOf(flag, base + 300, kFlapSound);
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(flap, nullptr);
    std::vector<std::string> states;
    int flaps = 0;
    bool flapping = false;
    for (int frame = 0; frame < 6 * kFramesPerSecond; ++frame) {
        Frame();
        const std::string state = flag.m_AnimName.c_str();
        if (states.empty() || states.back() != state) states.push_back(state);
        flaps += flap->IsPlaying() && !flapping;
        flapping = flap->IsPlaying();
        ASSERT_TRUE(wind->IsPlaying()) << frame;
    }
    EXPECT_EQ(program.m_State, AutoProg::kRunning);
    EXPECT_EQ(flag.m_Pulse, 1);
    // A wave every 2.7 seconds: two of them at least in these six.
    EXPECT_GE(std::count(states.begin(), states.end(), "flotte"), 2);
    EXPECT_GE(flaps, 2);

    const double far = Loudness(kFramesPerSecond);
    ASSERT_TRUE(Services().MoveToBox(kFlag, kWorkshopNearCamera.box, 1));
    Frame();
    const double near = Loudness(kFramesPerSecond);
    std::printf("the wind: %.0f far, %.0f near\n", far, near);
    EXPECT_GT(far, 0.0);
    EXPECT_GT(near, 1.2 * far);
}

// The scene in the blob world: the pane's translucent faces sorted far to near and blended over
// what lies behind, the block cut by the near plane yet drawn, the 8-bit blob picture with its
// shade ramps on the software display, and the guard's blob on the ground.
void WorkshopPlayTest::PlayTheScene(uint32_t kind) {
    SCOPED_TRACE("the scene");
    CSceneRenderer& renderer = *World().GetRenderer();
    CMeshDrawer& drawer = kind == kDisplay2D ? renderer.Drawer : renderer.Direct3DDrawer;
    Frame();
    const CPicture all = Draw("the scene");
    const std::vector<CDeferredFace> translucent = drawer.m_DeferredFaces;
    std::vector<float> order;
    for (const CDeferredFace* face : drawer.m_DeferredOrder) order.push_back(face->depth);
    // Each thing hidden in turn, and the frame drawn without it.
    const auto without = [&](int id, const char* what) {
        EXPECT_TRUE(Services().SetVisible(id, false));
        Frame();
        CPicture picture = Draw(what);
        EXPECT_TRUE(Services().SetVisible(id, true));
        return picture;
    };
    const size_t withPane = translucent.size();
    const CPicture noPane = without(kPane, "without the pane");
    const size_t withoutPane = drawer.m_DeferredFaces.size();
    const CPicture noBlock = without(kBlock, "without the block");

    // The pane: its faces queued with the translucent ones, drawn far to near, and the ground
    // seen through it.
    EXPECT_GT(withPane, withoutPane);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    int x = 0, y = 0;
    CVector3 pane = Entity(kPane).m_pPositionFrame->GetPosition(RootFrame());
    ASSERT_TRUE(OnScreen(Camera(), pane + CVector3(0.0f, -0.3f, 0.0f), x, y));
    EXPECT_GT(Differing(all, noPane, x, y, 6), 100);
    // Across the edges of the floor's squares behind the pane, its pixels change as the floor
    // does: what lies behind shows through (an opaque face would hide the edges). Pixels three
    // apart, since the device filters the edges over two or three; the pane's upper half, above
    // its middle.
    int edges = 0, through = 0;
    for (int v = std::max(0, y - 20); v < std::min(kHeight - 3, y); ++v)
        for (int u = std::max(0, x - 20); u < std::min(kWidth - 3, x + 20); ++u)
            for (const size_t next : {size_t(3), size_t(3 * kWidth)}) {
                const size_t i = size_t(v) * kWidth + size_t(u), j = i + next;
                if (all[i] == noPane[i] || all[j] == noPane[j]) continue;
                const int behind = Luminance(noPane[i]) - Luminance(noPane[j]);
                if (std::abs(behind) < 15) continue;
                const int seen = Luminance(all[i]) - Luminance(all[j]);
                ++edges;
                through += seen * behind > 0 && std::abs(seen) >= 3;
            }
    EXPECT_GT(edges, 10);
    EXPECT_GT(through * 5, edges * 4) << through << " of " << edges;

    // The block: across the near plane, and still drawn.
    const CBox& box = Entity(kBlock).GetWorldBox();
    CFrame centre(RootFrame(), box.centre, CQuat(), 1.0f);
    const float depth = centre.GetPosition(Camera().m_Frame).z;
    EXPECT_LT(depth - box.radius, Camera().m_Near);
    EXPECT_GT(depth + box.radius, Camera().m_Near);
    int blockPixels = 0;
    for (size_t i = 0; i < all.size(); ++i) blockPixels += all[i] != noBlock[i];
    EXPECT_GT(blockPixels, 500);

    // The blob picture: 8-bit with its 35 palette rows on the software display, from the
    // darkest shade to the full colour; the device's from its true-colour picture.
    if (kind == kDisplay2D) {
        CMemoryImage& blob = renderer.BlobTexture.m_Image;
        ASSERT_TRUE(blob.m_Format.HasFlag(CPixelFormat::Paletted));
        CImageView& palette = blob.GetPalette();
        ASSERT_EQ(palette.m_Height, 35u);
        uint16_t darkest = 0, full = 0;
        std::memcpy(&darkest, palette.PixelAddress(0, 3), 2);
        std::memcpy(&full, palette.PixelAddress(0, 34), 2);
        EXPECT_LT(Luminance(darkest), Luminance(full));
    } else {
        EXPECT_TRUE(renderer.BlobTexture.m_Surface.GetSurface());
    }

    // The blobs of the frame: the collection pass run again over the frame just drawn gives one
    // at the feet of each thing that casts a shadow in view, of its footprint's size. (Each lies
    // under its caster, which hides it from this camera.)
    CRenderCamera eye;
    eye.m_Camera = Camera();
    eye.m_Module = World().GetTracker()->m_pCurrentCamera->m_Module;
    CCamera view = renderer.MakeViewCamera(eye);
    CObjectList blobs;
    renderer.CollectEntities(view, eye.m_Module, renderer.Decor->GetDecorMesh(eye.m_Module), true,
                             blobs);
    for (int id : {kGuard, kPane}) {
        CEntite& thing = Entity(id);
        ASSERT_TRUE(thing.m_ProjShadowOn) << id;
        const CVector3 feet = thing.m_pPositionFrame->GetPosition(RootFrame());
        const CBlobShadow* found = nullptr;
        for (CNamedObject* node : blobs) {
            const auto* blob = static_cast<const CBlobShadow*>(node);
            const CVector3 d = blob->m_Position - feet;
            if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f) found = blob;
        }
        ASSERT_NE(found, nullptr) << id;
        EXPECT_GT(found->m_Corners[1].x, 0.2f) << id;
        EXPECT_NEAR(found->m_Corners[1].x, 0.7f * thing.m_Width, 1e-4f) << id;
    }
    blobs.DeleteAll();
}

// A world of projected shadows: the guard's shadow set up by the entity and falling on the
// ground; the chest left out of the panorama when it is not active, drawn into it when it is.
void WorkshopPlayTest::PlayTheShadows(uint32_t kind) {
    SCOPED_TRACE("the projected shadows");
    int x = 0, y = 0;
    ASSERT_TRUE(OnScreen(Camera(),
                         Entity(kChest).m_pPositionFrame->GetPosition(RootFrame()) +
                             CVector3(0.0f, -0.2f, 0.0f),
                         x, y));
    const CPicture withChest = Draw("the chest");
    ASSERT_NO_FATAL_FAILURE(Open(kind, kShadowProjected));
    ASSERT_TRUE(Services().SetActive(kChest, false));
    ASSERT_NO_FATAL_FAILURE(BringThePeople());
    Frame();
    const CPicture shadowed = Draw("the projected shadows");
    EXPECT_GT(Differing(withChest, shadowed, x, y, 8), 100);
    // Drawn with its texture's browns, not the white of a texture not found.
    const uint16_t chest = withChest[size_t(y) * kWidth + size_t(x)];
    EXPECT_LT(2 * (chest & 31), (chest >> 10) & 31) << std::hex << chest;
    CEntite& guard = Entity(kGuard);
    ASSERT_TRUE(guard.m_ProjShadowOn);
    ASSERT_NE(guard.m_pProjShadow, nullptr);
    EXPECT_TRUE(Services().SetVisible(kGuard, false));
    Frame();
    const CPicture noGuard = Draw("without the guard");
    ASSERT_TRUE(FeetOnScreen(kGuard, x, y));
    EXPECT_GT(Darkened(shadowed, noGuard, x, y, 40), 30);
}

void WorkshopPlayTest::Play(uint32_t kind) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(Open(kind, kShadowBlob));
    {
        SCOPED_TRACE("the workshop");
        unsigned area = 0;
        ASSERT_TRUE(Services().GetAreaID(area));
        EXPECT_EQ(area, unsigned(kWorkshopArea));
        ASSERT_NE(Objects().FindEntity(kFlag), nullptr);
        CEntite* chest = Objects().FindEntity(kChest);
        ASSERT_NE(chest, nullptr);
        EXPECT_EQ(Objects().GetList(ObjMan::kFixedDecor).FindById(kChest), chest);
    }
    ASSERT_NO_FATAL_FAILURE(BringThePeople());
    ASSERT_NO_FATAL_FAILURE(PlayTheEffects());
    ASSERT_NO_FATAL_FAILURE(PlayTheFlag());
    ASSERT_NO_FATAL_FAILURE(PlayTheScene(kind));
    ASSERT_NO_FATAL_FAILURE(PlayTheShadows(kind));
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    std::printf("the play took %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

TEST_F(WorkshopPlayTest, PlaysOnTheSoftwareDisplay) {
    auto host = std::make_unique<CHeadlessHost>();
    host->SetFrameLimit(0);
    SetHost(std::move(host));
    Play(kDisplay2D);
}

// Both Direct3D kinds: everything through the device, and its meshes over the panorama drawn
// in software.
TEST_F(WorkshopPlayTest, PlaysThroughTheOpenGLDevice) {
    std::string why;
    if (!UseHeadlessHost(why)) GTEST_SKIP() << why;
    for (const CDeviceDisplay& kind : kDeviceDisplays) {
        SCOPED_TRACE(kind.name);
        Play(kind.kind);
    }
}

} // namespace workshop_play_test
} // namespace
