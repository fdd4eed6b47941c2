#include "widget_fixture.h"

#include "media/snd_bank.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "testing/wave_writer.h"
#include "widgets/widget_bouton.h"
#include "widgets/widget_statique.h"
#include "widgets/widget_statique_multi_hyper.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A 200 x 100 hypertext (widget 7) on a screen whose sound bank plays "clic" on a virtual
// device.
class HyperBulletSoundTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        SetVirtualSoundDevice(&m_Device);
        static int window = 0;
        ASSERT_TRUE(SetupSound(3.0f, 30.0f, 1.0f));
        ASSERT_TRUE(SelectSoundDriver(&window, 0, false));
        std::filesystem::create_directories(m_Root + "/Sounds");
        CWaveWriterFile wave;
        const std::vector<int16_t> samples(2205, 1000);
        wave.data = PcmBytes(samples.data(), samples.size());
        for (const char* name : {"clic", "tic"})
            std::ofstream(m_Root + "/Sounds/" + name + ".wav", std::ios::binary) << BuildWave(wave);
        PutTemplate("hyper", {{"MAIN", {"m", "0", "0", "640", "480"}},
                              {"STATIQUEMULTIHYPER",
                               {"h",   "7",   "0",   "0", "200", "100", "TEXTE", "0",
                                "255", "255", "255", "f", "16",  "0",   "0",     "0",
                                "0",   "0",   "0",   "1", "0",   "0",   "0",     "2"}}});
        m_pScreen = std::make_unique<CEventScreen>("hyper");
        ASSERT_TRUE(m_pScreen->Begin());
        ASSERT_NE(m_pScreen->GetSoundBank(), nullptr);
        m_pHyper = dynamic_cast<CWidgetStatiqueMultiHyper*>(m_pScreen->FindWidget(7));
        ASSERT_NE(m_pHyper, nullptr);
    }
    void TearDown() override {
        m_pScreen.reset();
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        WidgetTest::TearDown();
    }
    CWidgetBouton* Bullet() {
        auto* bullet = new CWidgetBouton(m_pScreen->GetSoundBank());
        m_pHyper->AddPuce(bullet);
        return bullet;
    }
    // The volumes of the bank's voices of a sample, in the bank's order.
    std::vector<int> Volumes(const char* sample) {
        std::vector<int> volumes;
        for (CNamedObject* node : m_pScreen->GetSoundBank()->m_Voices) {
            auto* voice = static_cast<CSndVoice*>(node);
            if (voice->GetBuffer() && std::string(voice->GetBuffer()->GetName()) == sample)
                volumes.push_back(voice->GetVolume());
        }
        return volumes;
    }

    CVirtualSoundDevice m_Device;
    std::unique_ptr<CEventScreen> m_pScreen;
    CWidgetStatiqueMultiHyper* m_pHyper = nullptr;
};

// The bullet sound goes to every push-button bullet at its volume; once it is on, each bullet
// added gives it again to all of them at volume 100.
TEST_F(HyperBulletSoundTest, EveryBulletTakesTheBulletSound) {
    Bullet();
    m_pHyper->AddPuce(new CWidgetStatique(m_pScreen->GetSoundBank())); // not a push button
    Bullet();
    EXPECT_TRUE(Volumes("clic").empty()) << "no bullet sound yet";

    m_pHyper->SetPuceSound("clic", 60);
    EXPECT_EQ(Volumes("clic"), (std::vector<int>{60, 60}));
    CWidgetBouton* last = Bullet();
    EXPECT_EQ(Volumes("clic"), (std::vector<int>{100, 100, 100})) << "each bullet's one voice";

    // Changing the sound replaces every bullet's voice.
    m_pHyper->SetPuceSound("tic", 40);
    EXPECT_TRUE(Volumes("clic").empty());
    EXPECT_EQ(Volumes("tic"), (std::vector<int>{40, 40, 40}));
    last->Click();
    int playing = 0;
    for (CNamedObject* node : m_pScreen->GetSoundBank()->m_Voices)
        playing += static_cast<CSndVoice*>(node)->IsPlaying();
    EXPECT_EQ(playing, 1) << "a click plays its bullet's sound";

    // Cleared bullets take their voices with them.
    m_pHyper->ClearPuces();
    EXPECT_TRUE(Volumes("tic").empty());
}

} // namespace
