/*
 * Runs start-up and shutdown with the real sound services on a virtual device. The device and the
 * services are installed before OnAppInit, and the tests then check which parts of the sound
 * system are on.
 */
#include "media/snd_stream.h"
#include "media/sound_setup.h"
#include "platform/direct_sound.h"
#include "shell/sound_services.h"
#include "shell_fixture.h"

namespace {

// Start-up and shutdown with the sound library itself on a virtual device.
class SoundServicesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        m_System.m_CdDrives = {"/cd/"};
        SetVirtualSoundDevice(&m_Device);
        InstallSoundServices();
    }
    void TearDown() override {
        // Shutdown comes before the device is withdrawn, since the sound manager opened during the
        // test still works on it.
        AppShutdown();
        SetVirtualSoundDevice(nullptr);
        ShellTest::TearDown();
    }
    // Returns -1 when start-up went through, otherwise the exit code carried by the exception.
    int Start() {
        try {
            OnAppInit(nullptr);
            return -1;
        } catch (const CFakeExit& exit) {
            return exit.code;
        }
    }
    CVirtualSoundDevice m_Device;
};

TEST_F(SoundServicesTest, StartUpOpensTheSavedDriverIn3DAndShutdownReleasesIt) {
    m_System.SetRegistryText("Options", "sound drv", "Primary Sound Driver");
    m_System.SetRegistryInt("Options", "sound invert", 1);
    ASSERT_EQ(Start(), -1);
    EXPECT_TRUE(IsSoundOn());
    EXPECT_TRUE(IsSound3DOn());
    EXPECT_TRUE(IsSoundEmulated3D());
    EXPECT_TRUE(IsStereoInverted());
    EXPECT_TRUE(GetSoundManager()->GetStereoInvert());
    EXPECT_EQ(GetSoundManager()->GetOpenFlags(), 0x25);
    EXPECT_TRUE(IsStreamingEnabled());
    EXPECT_EQ(GetDefaultMaxDistance(), 30.0f);
    // TearDown calls AppShutdown again after this, so a second shutdown has to be harmless.
    AppShutdown();
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_FALSE(IsSoundOn());
    EXPECT_FALSE(IsStreamingEnabled());
    EXPECT_EQ(GetSoundDriverCount(), 0);
}

TEST_F(SoundServicesTest, NoneStartsSilent) {
    m_System.SetRegistryText("Options", "sound drv", "_none_");
    ASSERT_EQ(Start(), -1);
    EXPECT_FALSE(IsSoundOn());
    // The driver list is still filled when the user chose no sound; only the opening of a driver
    // is left out.
    EXPECT_EQ(GetSoundDriverCount(), 1);
    EXPECT_FALSE(IsStreamingEnabled());
}

TEST_F(SoundServicesTest, AMachineWithoutSoundStartsSilent) {
    // Set before Start, because the device is created during start-up. The failure leaves an empty
    // driver list and does not end the program.
    m_Device.Profile().failCreate = true;
    ASSERT_EQ(Start(), -1);
    EXPECT_FALSE(IsSoundOn());
    EXPECT_EQ(GetSoundDriverCount(), 0);
}

} // namespace
