#pragma once

#include <memory>
#include <string>
#include <vector>

#include "entities/entity.h"
#include "foundation/errors.h"
#include "foundation/task.h"
#include "media/sound_setup.h"
#include "model_data_roots.h"
#include "platform/direct_sound.h"
#include "platform/headless_host.h"
#include "platform/host.h"
#include "testing/effect_writer.h"
#include "testing/entity_world_fake.h"
#include "testing/model_builder.h"
#include "testing/wave_writer.h"

// An effects folder "FX\" on a fresh data root, its models in "FX\Mesh\", a decor with the
// position box 7 in module 1 of area 1, and the debug lines written meanwhile.
class FxFolder : public ModelDataRoots {
protected:
    void SetUp() override {
        ModelDataRoots::SetUp();
        Put("FX\\fxauto.cfg", FxAutoConfig("Mesh\\", "Texture\\"));
        m_Box = &m_Decor.AddBox(7, 1, CVector3(2.0f, 0.0f, 3.0f));
        DebugLines().clear();
        m_PreviousSink = GetDebugSink();
        SetDebugSink([](const char* text) { DebugLines().push_back(text); });
    }
    void TearDown() override {
        SetDebugSink(m_PreviousSink);
        ModelDataRoots::TearDown();
    }
    // A model of rigid parts (each a mesh node, "-" a node without mesh) with a "pause"
    // animation of that many frames (none with 0).
    void Model(const std::string& name, const std::vector<std::string>& parts, int frames = 0) {
        CModelFileBuilder builder;
        builder.AddMaterial("m");
        for (const std::string& part : parts) {
            if (part[0] == '-')
                builder.AddNode(part.substr(1).c_str());
            else
                builder.AddPart(part.c_str(), "", "m");
        }
        if (frames > 0) builder.AddAnimation(parts[0].c_str(), uint32_t(frames));
        const std::vector<uint8_t> bytes = builder.Write();
        Put("FX\\Mesh\\" + name + ".db", std::string(bytes.begin(), bytes.end()));
    }
    static std::vector<std::string>& DebugLines() {
        static std::vector<std::string> lines;
        return lines;
    }

    CFakeDecor m_Decor;
    CFrameObject* m_Box = nullptr;
    CDebugSink m_PreviousSink = nullptr;
};

// Sound on a virtual device while it lives, on the headless host with a clock held still: a
// voice started stays playing until the device is advanced.
class FxSoundOn {
public:
    FxSoundOn() {
        SetHost(std::make_unique<CHeadlessHost>());
        SetClockSource(&m_Clock);
        SetVirtualSoundDevice(&m_Device);
        static int window = 0;
        m_bOn = SetupSound(3.0f, 30.0f, 1.0f) && SelectSoundDriver(&window, 0, true);
    }
    ~FxSoundOn() {
        ShutdownSound();
        SetVirtualSoundDevice(nullptr);
        SetClockSource(nullptr);
    }
    bool IsOn() const { return m_bOn; }
    // The bytes of a short wave file.
    static std::string ShortWave() {
        const std::vector<int16_t> samples(64, 1000);
        CWaveWriterFile wave;
        wave.data = PcmBytes(samples.data(), samples.size());
        return BuildWave(wave);
    }

private:
    class StillClock : public CClockSource {
    public:
        double Now() override { return 100.0; }
    };
    StillClock m_Clock;
    CVirtualSoundDevice m_Device;
    bool m_bOn = false;
};

// A texture layer of 4 sub-images over the duration, and a colour layer over 30 frames.
inline CSesWriter& FxLayers(CSesWriter& writer, int duration = 10) {
    return writer
        .Mapping("flip", {{"NumberOfTextures", "4"},
                          {"SizeX", "128"},
                          {"SizeY", "128"},
                          {"SizeTextureX", "64"},
                          {"SizeTextureY", "64"},
                          {"Duree", std::to_string(duration)}})
        .Transparency("glow", {{"Type", "additive"},
                               {"NbKeys", "2"},
                               {"Degree0", "0,0,0"},
                               {"Degree30", "255,255,255"}});
}
