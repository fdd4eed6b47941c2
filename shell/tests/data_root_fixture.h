#pragma once

#include "foundation/virtual_file.h"
#include "gfx2d/sprite_file.h"
#include "shell_fixture.h"
#include "testing/spr_writer.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

// A shell test with a real data root in a fresh folder, for what reads files through the data
// roots (sprites).
class DataRootTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        char pattern[] = "/tmp/oathvale-shell-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        GetDataRoots().Add((m_Root + "\\").c_str());
    }
    void TearDown() override {
        ClearProcessLayer();
        ClearDataRoots();
        std::filesystem::remove_all(m_Root);
        EXPECT_EQ(CSpriteFile::GetLivingCount(), 0);
        ShellTest::TearDown();
    }

    // A sprite file of one w x h sprite of a colour, in a folder of the root.
    void PutSprite(const std::string& folder, const std::string& name, uint16_t colour,
                   uint16_t size = 2) {
        std::filesystem::create_directories(m_Root + "/" + folder);
        ASSERT_TRUE(WriteSprFixture(m_Root + "/" + folder + "/" + name + ".spr",
                                    WriteSprFile({SolidSprite(size, size, colour)}, 0)));
    }

    std::string m_Root;
};
